/* A library that loads like the engine but does not offer interface1. */
#if defined(_WIN32)
#define TEST_EXPORT __declspec(dllexport)
#else
#define TEST_EXPORT __attribute__((visibility("default")))
#endif

TEST_EXPORT int zuv_test_other(void);

TEST_EXPORT int zuv_test_other(void) { return 1; }

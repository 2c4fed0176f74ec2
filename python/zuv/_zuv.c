/* The module zuv's calls into the control library's C interface (zuv/zuv.h), compiled: no
 * per-call marshalling. The byte operations read any object with the buffer protocol where
 * it is (a non-contiguous buffer alone is gathered first) and run with the GIL released;
 * each thread has a control of its own, destroyed when the thread ends. The job and
 * library calls answer as the ctypes bindings of the same C functions do (handles as
 * integers, NULL as None, texts as bytes), so that the package uses either alike.
 *
 * The package loads the control library before importing this module, from the file it
 * chose; the dynamic linker then binds this module to that copy, by its so-name. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "zuv/zuv.h"

/* The answer of an operation that raised an error (zuv_error_number tells which). */
#define RAISED (-1)
/* From this input size on, an operation runs with the GIL released; below it the work is
 * shorter than handing the GIL over and back. */
#define WORK_WITHOUT_GIL ((size_t)512)
/* From this size on, the output is copied into its bytes object with the GIL released. */
#define COPY_WITHOUT_GIL ((size_t)1 << 16)

/* A thread's control, and the message its error handler reported for the last failure. */
typedef struct {
  zuv_control* control;
  int reported;
  char message[512];
} ThreadControl;

static pthread_key_t thread_control_key;
/* zuv.Error, which set_error_type names: the exception every failure raises. */
static PyObject* error_type = NULL;

static void destroy_thread_control(void* pointer) {
  ThreadControl* state = pointer;
  zuv_destroy(state->control);
  PyMem_RawFree(state);
}

static void on_error(void* context, int32_t number, const char* description) {
  ThreadControl* state = context;
  (void)number;
  state->reported = 1;
  snprintf(state->message, sizeof state->message, "%s", description ? description : "");
}

/* This thread's control, made on its first use; NULL with MemoryError set. */
static ThreadControl* thread_control(void) {
  ThreadControl* state = pthread_getspecific(thread_control_key);
  if (state) return state;
  state = PyMem_RawCalloc(1, sizeof *state);
  if (state) state->control = zuv_create();
  if (!state || !state->control || pthread_setspecific(thread_control_key, state) != 0) {
    if (state) zuv_destroy(state->control);
    PyMem_RawFree(state);
    PyErr_SetString(PyExc_MemoryError, "zuv_create failed");
    return NULL;
  }
  zuv_set_error_handler(state->control, on_error, state);
  return state;
}

/* Raises zuv.Error(code, message); takes code's reference. */
static PyObject* raise_error(PyObject* code, const char* message) {
  if (!code) return NULL;
  if (!error_type) {
    Py_DECREF(code);
    PyErr_SetString(PyExc_RuntimeError, "zuv: the error type is not set");
    return NULL;
  }
  /* The control's texts are UTF-8; a stray byte is replaced, as ctypes' calls decode them. */
  PyObject* text = PyUnicode_DecodeUTF8(message, (Py_ssize_t)strlen(message), "replace");
  PyObject* error = text ? PyObject_CallFunctionObjArgs(error_type, code, text, NULL) : NULL;
  Py_XDECREF(text);
  Py_DECREF(code);
  if (error) {
    PyErr_SetObject(error_type, error);
    Py_DECREF(error);
  }
  return NULL;
}

/* zuv.Error for an operation's answer other than 0. */
static PyObject* raise_failure(const ThreadControl* state, int32_t code) {
  if (code == RAISED) {
    return raise_error(PyLong_FromLong(zuv_error_number(state->control)), zuv_error_description(state->control));
  }
  char fallback[32];
  snprintf(fallback, sizeof fallback, "result code %d", (int)code);
  return raise_error(PyLong_FromLong(code), state->reported && state->message[0] ? state->message : fallback);
}

typedef int32_t (*ByteOperation)(zuv_control*, const uint8_t*, size_t);
typedef int32_t (*TextOperation)(zuv_control*, const char*, size_t);

/* 0 for an operation's answer of 0, else -1 with the failure raised. */
static int checked(const ThreadControl* state, int32_t code) {
  if (code == 0) return 0;
  raise_failure(state, code);
  return -1;
}

/* The operations run with the GIL released (but for small inputs): the input stays where
 * it is meanwhile. */
static int run_bytes(ThreadControl* state, ByteOperation operation, const uint8_t* input, size_t size) {
  int32_t code;
  state->reported = 0;
  if (size < WORK_WITHOUT_GIL) return checked(state, operation(state->control, input, size));
  Py_BEGIN_ALLOW_THREADS code = operation(state->control, input, size);
  Py_END_ALLOW_THREADS return checked(state, code);
}

static int run_text(ThreadControl* state, TextOperation operation, const char* input, size_t size) {
  int32_t code;
  state->reported = 0;
  if (size < WORK_WITHOUT_GIL) return checked(state, operation(state->control, input, size));
  Py_BEGIN_ALLOW_THREADS code = operation(state->control, input, size);
  Py_END_ALLOW_THREADS return checked(state, code);
}

/* The last output, copied once into a new bytes object (the control keeps its buffer for
 * the next call to reuse). */
static PyObject* output_bytes(const ThreadControl* state) {
  size_t size = 0;
  const uint8_t* output = zuv_output(state->control, &size);
  if (size > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
  PyObject* result = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
  if (!result) return NULL;
  char* target = PyBytes_AS_STRING(result);
  if (size >= COPY_WITHOUT_GIL) {
    /* Nobody else holds the new object yet. */
    Py_BEGIN_ALLOW_THREADS memcpy(target, output, size);
    Py_END_ALLOW_THREADS
  } else if (size > 0) {
    memcpy(target, output, size);
  }
  return result;
}

static PyObject* byte_operation(PyObject* data, ByteOperation operation, const char* name) {
  if (PyUnicode_Check(data)) {
    return PyErr_Format(PyExc_TypeError, "%s() takes bytes, not str (use %s_text for text)", name, name);
  }
  Py_buffer view;
  PyObject* gathered = NULL;
  if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) != 0) {
    /* A buffer that is not contiguous (a strided memoryview) is gathered into bytes. */
    if (!PyErr_ExceptionMatches(PyExc_BufferError) || !PyObject_CheckBuffer(data)) return NULL;
    PyErr_Clear();
    gathered = PyBytes_FromObject(data);
    if (!gathered || PyObject_GetBuffer(gathered, &view, PyBUF_SIMPLE) != 0) {
      Py_XDECREF(gathered);
      return NULL;
    }
  }
  PyObject* result = NULL;
  ThreadControl* state = thread_control();
  /* The view keeps the object's memory in place (a bytearray cannot resize while it is
   * exported), so it is read with the GIL released. */
  if (state && run_bytes(state, operation, view.buf, (size_t)view.len) == 0) {
    result = output_bytes(state);
  }
  PyBuffer_Release(&view);
  Py_XDECREF(gathered);
  return result;
}

static PyObject* text_operation(PyObject* text, TextOperation operation, const char* name) {
  if (!PyUnicode_Check(text)) {
    return PyErr_Format(PyExc_TypeError, "%s_text() takes str, not %s", name, Py_TYPE(text)->tp_name);
  }
  Py_ssize_t size = 0;
  /* The str's own UTF-8 form, kept with it; a str never changes, so it is read without the GIL. */
  const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
  if (!utf8) return NULL;
  ThreadControl* state = thread_control();
  if (!state || run_text(state, operation, utf8, (size_t)size) != 0) {
    return NULL;
  }
  size_t output_size = 0;
  const uint8_t* output = zuv_output(state->control, &output_size);
  if (output_size > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
  return PyUnicode_DecodeUTF8((const char*)output, (Py_ssize_t)output_size, "strict");
}

static PyObject* byte_compress(PyObject* module, PyObject* data) {
  (void)module;
  return byte_operation(data, zuv_byte_compress, "compress");
}

static PyObject* byte_uncompress(PyObject* module, PyObject* data) {
  (void)module;
  return byte_operation(data, zuv_byte_uncompress, "uncompress");
}

static PyObject* string_compress(PyObject* module, PyObject* text) {
  (void)module;
  return text_operation(text, zuv_string_compress, "compress");
}

static PyObject* string_uncompress(PyObject* module, PyObject* text) {
  (void)module;
  return text_operation(text, zuv_string_uncompress, "uncompress");
}

static PyObject* set_error_type(PyObject* module, PyObject* type) {
  (void)module;
  if (!PyExceptionClass_Check(type)) return PyErr_Format(PyExc_TypeError, "an exception class is needed");
  Py_INCREF(type);
  Py_XSETREF(error_type, type);
  Py_RETURN_NONE;
}

/* The job and library calls, answering as ctypes does for the same C signatures. */

/* A pointer argument: None for NULL, else the integer ctypes gave for it. */
static int pointer_of(PyObject* value, void** pointer) {
  if (value == Py_None) {
    *pointer = NULL;
    return 1;
  }
  *pointer = PyLong_AsVoidPtr(value);
  return !PyErr_Occurred();
}

static PyObject* pointer_value(void* pointer) {
  if (!pointer) Py_RETURN_NONE;
  return PyLong_FromVoidPtr(pointer);
}

static PyObject* text_value(const char* text) {
  if (!text) Py_RETURN_NONE;
  return PyBytes_FromString(text);
}

static PyObject* gzip_start_named(PyObject* module, PyObject* args) {
  (void)module;
  const char* source;
  const char* destination;
  int level;
  int threads;
  const char* name;
  unsigned int modified;
  if (!PyArg_ParseTuple(args, "yyiiyI:zuv_gzip_start_named", &source, &destination, &level, &threads, &name,
                        &modified)) {
    return NULL;
  }
  zuv_job* job;
  Py_BEGIN_ALLOW_THREADS job = zuv_gzip_start_named(source, destination, level, threads, name, modified);
  Py_END_ALLOW_THREADS return pointer_value(job);
}

static PyObject* gunzip_start(PyObject* module, PyObject* args) {
  (void)module;
  const char* source;
  const char* destination;
  if (!PyArg_ParseTuple(args, "yy:zuv_gunzip_start", &source, &destination)) return NULL;
  zuv_job* job;
  Py_BEGIN_ALLOW_THREADS job = zuv_gunzip_start(source, destination);
  Py_END_ALLOW_THREADS return pointer_value(job);
}

/* A call on a job that answers a number, or one that answers nothing. */
#define JOB_QUERY(name)                                              \
  static PyObject* name##_call(PyObject* module, PyObject* handle) { \
    (void)module;                                                    \
    void* job;                                                       \
    if (!pointer_of(handle, &job)) return NULL;                      \
    return PyLong_FromLong(name((const zuv_job*)job));               \
  }
#define JOB_ACTION(name)                                             \
  static PyObject* name##_call(PyObject* module, PyObject* handle) { \
    (void)module;                                                    \
    void* job;                                                       \
    if (!pointer_of(handle, &job)) return NULL;                      \
    name((zuv_job*)job);                                             \
    Py_RETURN_NONE;                                                  \
  }
JOB_QUERY(zuv_job_running)
JOB_QUERY(zuv_job_percent)
JOB_QUERY(zuv_job_result)
JOB_QUERY(zuv_job_damaged)
JOB_QUERY(zuv_job_trailing_garbage)
JOB_QUERY(zuv_job_cancelled)
JOB_ACTION(zuv_job_pause)
JOB_ACTION(zuv_job_resume)
JOB_ACTION(zuv_job_cancel)
JOB_ACTION(zuv_job_free)

static PyObject* job_result_meaning(PyObject* module, PyObject* code) {
  (void)module;
  const long value = PyLong_AsLong(code);
  if (value == -1 && PyErr_Occurred()) return NULL;
  return text_value(zuv_job_result_meaning((int32_t)value));
}

/* The calls on a control answer for this module's controls or, given None, for the calls
 * of this thread that had none. */
static PyObject* error_number(PyObject* module, PyObject* handle) {
  (void)module;
  void* control;
  if (!pointer_of(handle, &control)) return NULL;
  return PyLong_FromLong(zuv_error_number(control));
}

static PyObject* error_description(PyObject* module, PyObject* handle) {
  (void)module;
  void* control;
  if (!pointer_of(handle, &control)) return NULL;
  return text_value(zuv_error_description(control));
}

static PyObject* version(PyObject* module, PyObject* unused) {
  (void)module;
  (void)unused;
  return text_value(zuv_version());
}

static PyMethodDef methods[] = {
    {"byte_compress", byte_compress, METH_O, "The container of a bytes-like object, as bytes."},
    {"byte_uncompress", byte_uncompress, METH_O, "The bytes a container holds."},
    {"string_compress", string_compress, METH_O, "The container of a str, in text form."},
    {"string_uncompress", string_uncompress, METH_O, "The str a container in text form holds."},
    {"set_error_type", set_error_type, METH_O, "Names the exception class failures raise."},
    {"zuv_gzip_start_named", gzip_start_named, METH_VARARGS, NULL},
    {"zuv_gunzip_start", gunzip_start, METH_VARARGS, NULL},
    {"zuv_job_running", zuv_job_running_call, METH_O, NULL},
    {"zuv_job_percent", zuv_job_percent_call, METH_O, NULL},
    {"zuv_job_result", zuv_job_result_call, METH_O, NULL},
    {"zuv_job_damaged", zuv_job_damaged_call, METH_O, NULL},
    {"zuv_job_trailing_garbage", zuv_job_trailing_garbage_call, METH_O, NULL},
    {"zuv_job_cancelled", zuv_job_cancelled_call, METH_O, NULL},
    {"zuv_job_pause", zuv_job_pause_call, METH_O, NULL},
    {"zuv_job_resume", zuv_job_resume_call, METH_O, NULL},
    {"zuv_job_cancel", zuv_job_cancel_call, METH_O, NULL},
    {"zuv_job_free", zuv_job_free_call, METH_O, NULL},
    {"zuv_job_result_meaning", job_result_meaning, METH_O, NULL},
    {"zuv_error_number", error_number, METH_O, NULL},
    {"zuv_error_description", error_description, METH_O, NULL},
    {"zuv_version", version, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "zuv._zuv",
    "The control library's C interface, compiled.",
    -1,
    methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__zuv(void) {
  static int key_made = 0;
  if (!key_made) {
    if (pthread_key_create(&thread_control_key, destroy_thread_control) != 0) return PyErr_NoMemory();
    key_made = 1;
  }
  return PyModule_Create(&module_definition);
}

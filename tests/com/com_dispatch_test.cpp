// The control through IDispatch, as scripting clients call it: names and DISPIDs, typed
// arguments, by-reference VARIANTs (VBScript), by-value arguments (JScript), and errors
// handed back as exceptions.
#include "tests/com/com_client_support.h"

namespace zuv::com_test {
namespace {

// The VARIANT only borrows the string. VT_BSTR normally means ownership, so a VariantClear on this
// argument would free a string the caller still holds.
VARIANTARG ByValue(BSTR text) {
  VARIANTARG v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text;
  return v;
}

// Carries the address of the caller's BSTR variable, so the called method can put a new string
// there. VariantClear frees nothing behind a VT_BYREF.
VARIANTARG ByReference(BSTR* text) {
  VARIANTARG v;
  VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&v) = text;
  return v;
}

// The element type is part of the variant type, so this overload fits byte arrays only. The
// address of the array pointer is passed, which lets the method supply an array where the caller
// has none yet.
VARIANTARG ByReference(SAFEARRAY** array) {
  VARIANTARG v;
  VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_ARRAY | VT_UI1;
  V_ARRAYREF(&v) = array;
  return v;
}

// The outer type says nothing about what the variable holds: the method has to look inside it for
// an input, and may change its type for an output.
VARIANTARG ByReference(VARIANT* variable) {
  VARIANTARG v;
  VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&v) = variable;
  return v;
}

// The old value is cleared while its type tag still describes it; setting VT_BSTR first would make
// VariantClear free the wrong thing. The variable owns the new string, whose explicit length
// preserves embedded nulls.
void SetText(Variant& variable, const std::wstring& text) {
  VariantClear(variable.Address());
  V_VT(variable.Address()) = VT_BSTR;
  V_BSTR(variable.Address()) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A value of another type gives a marker text, so a comparison fails visibly instead of reading
// the wrong union member. A null BSTR counts as the empty string.
std::wstring TextOf(Variant& variable) {
  if (V_VT(variable.Address()) != VT_BSTR) return L"<not a string>";
  BSTR b = V_BSTR(variable.Address());
  return b ? std::wstring(b, SysStringLen(b)) : L"";
}

// The container of the bytes, made through the vtable.
Bytes ByteContainer(_ZUVStringCompress& control, const Bytes& bytes) {
  ByteSafeArray input(bytes);
  ByteSafeArray output;
  LONG code = -1;
  EXPECT_EQ(control.ByteCompress(input.Address(), output.Address(), &code), S_OK);
  // The result code is not checked here. An output that received no array becomes an empty byte
  // list, which then shows up as a mismatch in the caller's comparison.
  return output.Content().value_or(Bytes{});
}

// Adds an IDispatch pointer to the object that ControlTest holds as control. Having both lets a
// test compare a late-bound result with the one the vtable gives.
class DispatchTest : public ControlTest {
 protected:
  void SetUp() override {
    // The base class goes first because control is dereferenced right after it.
    ControlTest::SetUp();
    ASSERT_EQ(control->QueryInterface(IID_IDispatch, dispatch.OutVoid()), S_OK);
  }
  void TearDown() override {
    // Released before the base class tears down what it set up, so this reference does not outlast
    // it.
    dispatch.Reset();
    ControlTest::TearDown();
  }
  Ptr<IDispatch> dispatch;
};

// Clients that store DISPIDs call by number without asking again, so the numbers are part of the
// interface. They cannot be derived from the position in the list: 0x60030003 is followed by
// 0x60030007.
TEST_F(DispatchTest, NamesHaveTheirFixedDispids) {
  const std::pair<const wchar_t*, DISPID> methods[] = {
      {L"ByteCompress", 0x60030000},     {L"StringCompress", 0x60030001}, {L"ByteUncompress", 0x60030002},
      {L"StringUncompress", 0x60030003}, {L"ControlName", 0x60030007},    {L"About", 0x60030008},
  };
  for (const auto& [name, expected] : methods) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID dispid = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid), S_OK) << name;
    EXPECT_EQ(dispid, expected) << name;
  }
  // After the method name come parameter names, whose ids are positions counted from 0: InputByte
  // gives 0 and OutPutByte gives 1. The array starts zeroed, so the 1 is the telling value.
  LPOLESTR withParameters[] = {const_cast<LPOLESTR>(L"ByteCompress"), const_cast<LPOLESTR>(L"InputByte"),
                               const_cast<LPOLESTR>(L"OutPutByte")};
  DISPID dispids[3] = {};
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, withParameters, 3, LOCALE_USER_DEFAULT, dispids), S_OK);
  EXPECT_EQ(dispids[1], 0);
  EXPECT_EQ(dispids[2], 1);
}

TEST_F(DispatchTest, TypedArgumentsRoundTripAString) {
  // The accented letter lies outside ASCII, so the conversion to code-page bytes takes part in the
  // round trip.
  Bstr text(L"Caf\u00E9 abc abc abc");
  Bstr container;
  Variant result;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"StringCompress", {ByValue(text.Get()), ByReference(container.Address())},
                         result.Address()),
            S_OK);
  // The method's own result code arrives as the return value, a VT_I4, separately from the HRESULT
  // of the call; 0 is success.
  EXPECT_EQ(V_VT(result.Address()), VT_I4);
  EXPECT_EQ(V_I4(result.Address()), 0);
  // The expected text comes from the vtable's ByteCompress on the same code-page bytes, one
  // character for each byte. Both routes and both forms must therefore agree.
  EXPECT_EQ(container.Text(), CodePageText(ByteContainer(*control.Get(), CodePageBytes(text.Text()))));
  Bstr back;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"StringUncompress", {ByValue(container.Get()), ByReference(back.Address())},
                         result.Address()),
            S_OK);
  EXPECT_EQ(back.Text(), text.Text());
}

TEST_F(DispatchTest, TypedByteArraysRoundTrip) {
  ByteSafeArray input(AsciiBytes("bytes by reference"));
  ByteSafeArray container;
  Variant result;
  // The output argument points at a null array pointer, so the control has to create the array
  // itself.
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ByteCompress",
                         {ByReference(input.Address()), ByReference(container.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(V_I4(result.Address()), 0);
  ByteSafeArray back;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ByteUncompress",
                         {ByReference(container.Address()), ByReference(back.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(back.LowerBound(), 0);
  EXPECT_EQ(back.Content(), AsciiBytes("bytes by reference"));
}

TEST_F(DispatchTest, VariantsByReferenceReceiveTheOutputs) {
  Variant text;
  SetText(text, L"as VBScript passes it \u00E9\u00FF");
  Variant container;  // Empty, as a fresh VBScript variable
  Variant result;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"StringCompress",
                         {ByReference(text.Address()), ByReference(container.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(V_I4(result.Address()), 0);
  // The variable started as VT_EMPTY, so the call must have set its type as well as its value. It
  // then serves as the input of StringUncompress.
  ASSERT_EQ(V_VT(container.Address()), VT_BSTR);
  Variant back;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"StringUncompress",
                         {ByReference(container.Address()), ByReference(back.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(TextOf(back), TextOf(text));
  // The input went by reference too, so the control could have written to it.
  EXPECT_EQ(V_VT(text.Address()), VT_BSTR) << "the input variable changed";

  // A byte container, as a VT_ARRAY|VT_UI1 variable, decompressed into another variable.
  Variant bytes;
  // The input here is a string variable, not an array. The comparison below shows that it is
  // compressed as its code-page bytes, giving the same container as StringCompress, one byte for
  // each character.
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ByteCompress", {ByReference(text.Address()), ByReference(bytes.Address())},
                         result.Address()),
            S_OK);
  // Checked with ASSERT because V_ARRAY reads the union without looking at the type.
  ASSERT_EQ(V_VT(bytes.Address()), VT_ARRAY | VT_UI1);
  EXPECT_EQ(BytesOf(V_ARRAY(bytes.Address())), CodePageBytes(TextOf(container)));
  Variant unpacked;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ByteUncompress",
                         {ByReference(bytes.Address()), ByReference(unpacked.Address())}, result.Address()),
            S_OK);
  ASSERT_EQ(V_VT(unpacked.Address()), VT_ARRAY | VT_UI1);
  EXPECT_EQ(BytesOf(V_ARRAY(unpacked.Address())), CodePageBytes(TextOf(text)));
}

// A script array has VARIANT elements rather than bytes. The seven letters of "numbers" become
// seven VT_I2 values, the first being 110 for 'n', and must compress to the same container as the
// plain bytes.
TEST_F(DispatchTest, AnArrayOfVariantsHoldingNumbersIsAByteArray) {
  const Bytes bytes = AsciiBytes("numbers");
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(bytes.size()));
  for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
    VARIANT element;
    VariantInit(&element);
    V_VT(&element) = VT_I2;
    V_I2(&element) = bytes[static_cast<std::size_t>(i)];
    // SafeArrayPutElement copies the VARIANT, so the local one can be dropped; a VT_I2 owns no
    // memory that would need clearing.
    SafeArrayPutElement(numbers, &i, &element);
  }
  Variant input;
  // From here the variable holds the array, so the test does not destroy it separately.
  V_VT(input.Address()) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(input.Address()) = numbers;
  Variant container;
  Variant result;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ByteCompress",
                         {ByReference(input.Address()), ByReference(container.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(V_I4(result.Address()), 0);
  ASSERT_EQ(V_VT(container.Address()), VT_ARRAY | VT_UI1);
  EXPECT_EQ(BytesOf(V_ARRAY(container.Address())), ByteContainer(*control.Get(), bytes));
}

// A failure the control foresees is not a failed call: the HRESULT stays S_OK, and the reason
// arrives as the return value and as an event with the same number.
TEST_F(DispatchTest, AFailureLeavesTheVariableAndRaisesTheEvent) {
  RecordingSink sink;
  Connection connection(*control.Get(), sink);
  // A variable that was never assigned is VT_EMPTY, and as a text input it counts as the empty
  // string, code 1.
  Variant empty;
  Variant output;
  SetText(output, L"kept");
  Variant result;
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"StringCompress",
                         {ByReference(empty.Address()), ByReference(output.Address())}, result.Address()),
            S_OK);
  EXPECT_EQ(V_I4(result.Address()), 1);
  EXPECT_EQ(TextOf(output), L"kept");
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].number, 1);
  EXPECT_EQ(sink.events[0].description, L"Empty string");
}

// An output passed by value has no variable behind it to receive the container. The call must
// still succeed with code 0 instead of rejecting the argument type.
TEST_F(DispatchTest, ArgumentsByValueAreAcceptedAndTheirOutputDropped) {
  Bstr text(L"abc");
  Bstr unused(L"unused");
  Variant result;
  ASSERT_EQ(
      InvokeByName(*dispatch.Get(), L"StringCompress", {ByValue(text.Get()), ByValue(unused.Get())}, result.Address()),
      S_OK);
  EXPECT_EQ(V_I4(result.Address()), 0);
  // The argument shared this string's buffer, so the check also catches a write into it.
  EXPECT_EQ(unused.Text(), L"unused");
}

// An argument that cannot be turned into bytes fails the call itself, unlike an empty input, which
// gives S_OK and a result code. The control's own IDispatch serves as the object.
TEST_F(DispatchTest, AnObjectForAByteArrayIsATypeMismatch) {
  Variant object;
  V_VT(object.Address()) = VT_DISPATCH;
  V_DISPATCH(object.Address()) = dispatch.Get();
  // A VT_DISPATCH variable counts as holding a reference. Without this one, clearing the variable
  // would release the reference that belongs to dispatch.
  dispatch->AddRef();
  Variant output;
  Variant result;
  EXPECT_EQ(InvokeByName(*dispatch.Get(), L"ByteCompress",
                         {ByReference(object.Address()), ByReference(output.Address())}, result.Address()),
            DISP_E_TYPEMISMATCH);
}

TEST_F(DispatchTest, ControlNameIsReturned) {
  Variant result;
  // With no arguments, the name can only come back through the result VARIANT; TextOf also checks
  // that it is a string.
  ASSERT_EQ(InvokeByName(*dispatch.Get(), L"ControlName", {}, result.Address()), S_OK);
  EXPECT_EQ(TextOf(result), ZUV_TEST_APPLICATION_TITLE);
}

// Points TMP at a file, below which no folder can be made, so the engine cannot be unpacked there
// and calls that need it fail.
class DispatchEngineUnavailableTest : public DispatchTest {
 protected:
  void SetUp() override {
    wchar_t value[MAX_PATH] = {};
    savedTmp_ = GetEnvironmentVariableW(L"TMP", value, MAX_PATH) ? value : L"";
    // Set before the base SetUp, so the bad path is in place by the time the control exists.
    SetEnvironmentVariableW(L"TMP", L"C:\\windows\\system32\\kernel32.dll");
    DispatchTest::SetUp();
  }
  void TearDown() override {
    // TMP is restored only after the base class has let go of the control, so the control meets
    // the bad path throughout its life.
    DispatchTest::TearDown();
    SetEnvironmentVariableW(L"TMP", savedTmp_.c_str());
  }

 private:
  std::wstring savedTmp_;
};

TEST_F(DispatchEngineUnavailableTest, ErrorBecomesAnExceptionWithSourceAndDescription) {
  Variant text;
  SetText(text, L"abc");
  Variant output;
  Variant result;
  // Zeroed, so a string the call does not fill stays null and can be tested and freed.
  EXCEPINFO exception{};
  EXPECT_EQ(InvokeByName(*dispatch.Get(), L"StringCompress",
                         {ByReference(text.Address()), ByReference(output.Address())}, result.Address(), &exception),
            DISP_E_EXCEPTION);
  // DISP_E_EXCEPTION only says that details follow; the actual error is in scode. Error 5001 is
  // 0x1389, which with the error bit and FACILITY_CONTROL (10) makes 0x800A1389.
  EXPECT_EQ(exception.scode, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 5001));
  // Building a std::wstring from a null pointer is undefined, so the test must stop here if either
  // string is missing.
  ASSERT_NE(exception.bstrSource, nullptr);
  ASSERT_NE(exception.bstrDescription, nullptr);
  EXPECT_EQ(std::wstring(exception.bstrSource), L"ZUVStringCompress130.ZUVStringCompress");
  EXPECT_EQ(std::wstring(exception.bstrDescription),
            L"Unexpected error , please contact the developer " ZUV_TEST_CONTACT_EMAIL);
  EXPECT_EQ(V_VT(output.Address()), VT_EMPTY);
  // The strings of an EXCEPINFO belong to the caller of Invoke. SysFreeString accepts null, so the
  // help file needs no check.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
}

}  // namespace
}  // namespace zuv::com_test

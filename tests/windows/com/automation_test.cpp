/*
 * Checks the conversion between VARIANTs and the program's Value type, and the DispatchObject
 * wrapper that reaches an IDispatch object by member name. A FakeDispatch plays the host object
 * and records the lookups and calls it receives, so the tests can compare what was sent as well as
 * what came back. Make hands each test one reference to the fake; the wrapper takes another, and
 * the test must give up its own once it no longer needs it.
 */
#include "com/automation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com_test_support.h"
#include "fake_dispatch.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {
namespace {

using win32::AnsiFromBstr;
using win32::BstrFromAnsi;
using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

using testing::ApartmentTest;
using testing::FakeDispatch;

class AutomationTest : public ApartmentTest {};

TEST_F(AutomationTest, VariantsBecomeValues) {
  struct Row {
    const char* name;
    std::function<void(VARIANT*)> fill;
    Value expected;
  };
  // Integers go to the smallest fitting kind that Value has: an unsigned byte becomes 16-bit, and
  // an unsigned 7 becomes 32-bit. What lies outside the signed 32-bit range turns into a double,
  // such as 4000000000 or -2147483649. Currency is an integer scaled by 10000, so 485000 reads as
  // 48.5.
  const std::vector<Row> rows = {
      {"empty", [](VARIANT* v) { V_VT(v) = VT_EMPTY; }, Value()},
      {"null", [](VARIANT* v) { V_VT(v) = VT_NULL; }, Value::null()},
      {"true", [](VARIANT* v) { V_VT(v) = VT_BOOL; V_BOOL(v) = VARIANT_TRUE; }, Value(true)},
      {"false", [](VARIANT* v) { V_VT(v) = VT_BOOL; V_BOOL(v) = VARIANT_FALSE; }, Value(false)},
      {"i2 limit", [](VARIANT* v) { V_VT(v) = VT_I2; V_I2(v) = -32768; },
       Value(std::int16_t{-32768})},
      {"ui1", [](VARIANT* v) { V_VT(v) = VT_UI1; V_UI1(v) = 200; }, Value(std::int16_t{200})},
      {"i4 limit", [](VARIANT* v) { V_VT(v) = VT_I4; V_I4(v) = 2147483647; },
       Value(std::int32_t{2147483647})},
      {"ui4 beyond i4", [](VARIANT* v) { V_VT(v) = VT_UI4; V_UI4(v) = 4000000000u; },
       Value(4000000000.0)},
      {"ui4 within i4", [](VARIANT* v) { V_VT(v) = VT_UI4; V_UI4(v) = 7u; },
       Value(std::int32_t{7})},
      {"i8 below i4", [](VARIANT* v) { V_VT(v) = VT_I8; V_I8(v) = -2147483649LL; },
       Value(-2147483649.0)},
      {"r4", [](VARIANT* v) { V_VT(v) = VT_R4; V_R4(v) = 0.5f; }, Value(0.5)},
      {"r8", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = 48.5; }, Value(48.5)},
      {"currency", [](VARIANT* v) { V_VT(v) = VT_CY; V_CY(v).int64 = 485000; }, Value(48.5)},
      {"date", [](VARIANT* v) { V_VT(v) = VT_DATE; V_DATE(v) = 2.25; }, Value(2.25)},
      {"bstr", [](VARIANT* v) { V_VT(v) = VT_BSTR; V_BSTR(v) = SysAllocString(L"GE"); },
       Value("GE")},
      {"null bstr", [](VARIANT* v) { V_VT(v) = VT_BSTR; V_BSTR(v) = nullptr; }, Value("")},
      {"nothing", [](VARIANT* v) { V_VT(v) = VT_DISPATCH; V_DISPATCH(v) = nullptr; },
       Value(ObjectRef())},
      {"missing argument",
       [](VARIANT* v) { V_VT(v) = VT_ERROR; V_ERROR(v) = DISP_E_PARAMNOTFOUND; }, Value()},
  };
  for (const Row& row : rows) {
    Variant v;
    row.fill(v.get());
    EXPECT_EQ(ValueFromVariant(*v.get()), row.expected) << row.name;
    // The same through a by-reference variant, as a script host passes its variables.
    VARIANT ref;
    // ref only borrows v, so it needs no clearing and must not outlive v.
    V_VT(&ref) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&ref) = v.get();
    EXPECT_EQ(ValueFromVariant(ref), row.expected) << row.name << " by reference";
  }
}

TEST_F(AutomationTest, VariantsWithoutAValueRaiseTypeMismatch) {
  Variant error;
  V_VT(error.get()) = VT_ERROR;
  // The code inside VT_ERROR decides: DISP_E_PARAMNOTFOUND means an omitted argument and reads as
  // an empty value, while another code such as E_FAIL has no value to give.
  V_ERROR(error.get()) = E_FAIL;
  Variant array;
  V_VT(array.get()) = VT_ARRAY | VT_I4;
  V_ARRAY(array.get()) = SafeArrayCreateVector(VT_I4, 0, 2);
  // By reference to nothing, as a careless host may answer.
  VARIANT null_text, null_variant;
  V_VT(&null_text) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&null_text) = nullptr;
  V_VT(&null_variant) = VT_VARIANT | VT_BYREF;
  V_VARIANTREF(&null_variant) = nullptr;
  for (const VARIANT* v : {error.get(), array.get(), &null_text, &null_variant}) {
    try {
      ValueFromVariant(*v);
      // Reached only when the conversion returned instead of throwing.
      ADD_FAILURE() << "no failure for vt " << V_VT(v);
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kErrTypeMismatch) << "vt " << V_VT(v);
    }
  }
}

TEST_F(AutomationTest, ValuesRoundTripThroughVariants) {
  FakeDispatch* raw = FakeDispatch::Make();
  const ObjectRef host = std::make_shared<DispatchObject>(raw);
  // From here host alone keeps the fake alive. The raw pointer stays good for the comparison below
  // because host lives to the end of the test.
  raw->Release();
  const std::vector<std::pair<Value, VARTYPE>> rows = {
      {Value(), VT_EMPTY},
      {Value::null(), VT_NULL},
      {Value(true), VT_BOOL},
      {Value(std::int16_t{5}), VT_I2},
      {Value(std::int32_t{-5}), VT_I4},
      {Value(-0.25), VT_R8},
      {Value("pic"), VT_BSTR},
      {Value(host), VT_DISPATCH},
      {Value(ObjectRef()), VT_DISPATCH},
  };
  for (const auto& [value, type] : rows) {
    Variant v;
    VariantFromValue(value, v.get());
    EXPECT_EQ(V_VT(v.get()), type);
    const Value back = ValueFromVariant(*v.get());
    // The wrapper that comes back need not be the one that went in, so identity is checked on the
    // IDispatch pointer inside. A null reference has nothing to unwrap and is compared as a plain
    // value.
    if (value.is_object() && value.object()) {
      auto* wrapped = dynamic_cast<DispatchObject*>(back.object().get());
      ASSERT_NE(wrapped, nullptr);
      EXPECT_EQ(wrapped->dispatch(), raw);
    } else {
      EXPECT_EQ(back, value) << "vt " << type;
    }
  }
}

TEST_F(AutomationTest, TextCrossesInTheAnsiCodePage) {
  // "Köln" in the ANSI code page of the test prefix (1252).
  ASSERT_EQ(GetACP(), 1252u);
  const std::string ansi = "K\xF6ln";
  Bstr wide(BstrFromAnsi(ansi));
  EXPECT_EQ(std::wstring(wide.get()), L"K\u00F6ln");
  EXPECT_EQ(AnsiFromBstr(wide.get()), ansi);
  // A character without an ANSI form still takes one byte.
  Bstr greek(SysAllocString(L"\u03A9\u4E2D"));
  EXPECT_EQ(AnsiFromBstr(greek.get()).size(), 2u);
}

// The parameter is handed to FakeDispatch::Make and picks which of the two kinds of host object
// the test runs against.
class DispatchObjectTest : public ApartmentTest, public ::testing::WithParamInterface<bool> {};

// Both an ordinary object and a script class object (names through GetDispID).
TEST_P(DispatchObjectTest, GetsCallsAndPutsByName) {
  FakeDispatch* raw = FakeDispatch::Make(GetParam());
  raw->text_property(L"Tag", L"GE");
  raw->member(L"pic", [](WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*) -> HRESULT {
    // Refuses anything but a single VT_I2, so the call below also proves that a 16-bit value is
    // not widened on its way. With 5 the answer is a VT_I4 holding 1005.
    if (p->cArgs != 1 || V_VT(&p->rgvarg[0]) != VT_I2) return DISP_E_TYPEMISMATCH;
    V_VT(result) = VT_I4;
    V_I4(result) = 1000 + V_I2(&p->rgvarg[0]);
    return S_OK;
  });
  DispatchObject form(raw);
  raw->Release();

  EXPECT_EQ(form.get("tag"), Value("GE"));  // names compare without case
  EXPECT_EQ(form.call("pic", {Value(std::int16_t{5})}), Value(std::int32_t{1005}));
  form.put("Tag", Value("KESTAVO"));
  EXPECT_EQ(raw->text(L"Tag"), L"KESTAVO");

  ASSERT_EQ(raw->invocations().size(), 3u);
  // A late-bound caller cannot tell a property from a method with no arguments, so reads and calls
  // both send the two flags together. Only a put sends its flag alone.
  EXPECT_EQ(raw->invocations()[0].flags, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
  EXPECT_EQ(raw->invocations()[1].flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(raw->invocations()[1].arg_types, std::vector<VARTYPE>{VT_I2});
  EXPECT_EQ(raw->invocations()[2].flags, DISPATCH_PROPERTYPUT);
}

TEST_P(DispatchObjectTest, FailuresCarryTheObjectsNumbers) {
  FakeDispatch* raw = FakeDispatch::Make(GetParam());
  raw->member(L"runtime", [](WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* info) {
    // The control facility marks a runtime error number in the low word: this code is 0x800A0035,
    // and 0x35 is 53. A code from another facility, like E_ACCESSDENIED below, is kept whole and
    // gets a general description when it brings none.
    return testing::RaiseException(info, MAKE_HRESULT(1, FACILITY_CONTROL, 53), L"no such file");
  });
  raw->member(L"foreign", [](WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* info) {
    return testing::RaiseException(info, E_ACCESSDENIED, L"");
  });
  raw->member(L"wcode", [](WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* info) {
    *info = EXCEPINFO{};
    // The number travels in wCode while scode stays zero, the second of the two forms that
    // EXCEPINFO allows.
    info->wCode = 1001;
    info->bstrDescription = SysAllocString(L"host says no");
    return DISP_E_EXCEPTION;
  });
  raw->member(L"refuses", [](WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    return DISP_E_TYPEMISMATCH;
  });
  raw->member(L"count", [](WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    return DISP_E_BADPARAMCOUNT;
  });
  DispatchObject host(raw);
  raw->Release();

  struct Row {
    const char* member;
    int number;
    std::string description;
  };
  // "absent" was never added to the fake, so it fails at the name lookup. The others fail inside
  // Invoke, either with a filled EXCEPINFO or with a bare HRESULT that is mapped to a runtime
  // error number and its standard text.
  const std::vector<Row> rows = {
      {"absent", kErrNoSuchMember, "Object doesn't support this property or method"},
      {"runtime", 53, "no such file"},
      {"foreign", static_cast<int>(E_ACCESSDENIED), "Automation error"},
      {"wcode", 1001, "host says no"},
      {"refuses", kErrTypeMismatch, "Type mismatch"},
      {"count", 450, "Wrong number of arguments or invalid property assignment"},
  };
  for (const Row& row : rows) {
    try {
      host.get(row.member);
      ADD_FAILURE() << row.member << ": no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), row.number) << row.member;
      EXPECT_EQ(f.description(), row.description) << row.member;
    }
  }
}

// The GPS object's members are read on every tick: each name is asked once per
// object, in whatever case it is given, and asked again by a new object over the
// same host object. A name not found is asked every time, so it can be found later.
TEST_P(DispatchObjectTest, AsksEachNameOncePerObject) {
  FakeDispatch* raw = FakeDispatch::Make(GetParam());
  const auto number = [](double value) {
    return [value](WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*) -> HRESULT {
      // The same handler also serves the put to "lon", where a caller need not ask for a result.
      if (result) {
        V_VT(result) = VT_R8;
        V_R8(result) = value;
      }
      return S_OK;
    };
  };
  raw->member(L"Lat", number(48.5));
  raw->member(L"Lon", number(11.5));
  {
    DispatchObject gps(raw);
    for (int tick = 0; tick < 3; ++tick) {
      EXPECT_EQ(gps.get("Lat"), Value(48.5));
      EXPECT_EQ(gps.get("Lon"), Value(11.5));
    }
    EXPECT_EQ(gps.get("LAT"), Value(48.5));
    gps.put("lon", Value(2.0));
    for (int tick = 0; tick < 2; ++tick) {
      EXPECT_THROW(gps.get("Alt"), Failure);
    }
    // "LAT" and "lon" add no entry because their ids are already known in another case. "Alt"
    // stands twice, once for each failed read.
    EXPECT_EQ(raw->lookups(), (std::vector<std::wstring>{L"Lat", L"Lon", L"Alt", L"Alt"}));
    // Three rounds of two reads make six, and "LAT" and the put bring it to eight. The reads of
    // "Alt" fail at the lookup and never get as far as Invoke.
    EXPECT_EQ(raw->invocations().size(), 8u) << "every read still goes to the object";
  }
  // The test gives up its reference only after this second wrapper holds one. Released before the
  // block above ended, the fake would have been destroyed together with gps.
  DispatchObject again(raw);
  raw->Release();
  EXPECT_EQ(again.get("Lat"), Value(48.5));
  EXPECT_EQ(again.get("Lat"), Value(48.5));
  EXPECT_EQ(raw->lookups(), (std::vector<std::wstring>{L"Lat", L"Lon", L"Alt", L"Alt", L"Lat"}));
}

// Bool() supplies false and true, so each test of the suite runs once as Plain and once as
// ScriptClass.
INSTANTIATE_TEST_SUITE_P(Hosts, DispatchObjectTest, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "ScriptClass" : "Plain"; });

TEST_F(AutomationTest, HoldsItsObjectUntilDestroyed) {
  FakeDispatch* raw = FakeDispatch::Make();
  {
    DispatchObject host(raw);
    // One reference from Make and one taken by the wrapper.
    EXPECT_EQ(raw->refs(), 2u);
  }
  EXPECT_EQ(raw->refs(), 1u);
  raw->Release();
}

TEST_F(AutomationTest, CreatesRegisteredClassesAndRaises429ForOthers) {
  DispatchAutomation automation;
  // A class that every Windows (and Wine) prefix registers.
  ObjectRef dictionary = automation.create("Scripting.Dictionary");
  ASSERT_TRUE(dictionary);
  dictionary->call("Add", {Value("lat"), Value(48.5)});
  // Count arrives as a VT_I4, hence the 32-bit value in the comparison.
  EXPECT_EQ(dictionary->get("Count"), Value(std::int32_t{1}));
  EXPECT_EQ(dictionary->call("Item", {Value("lat")}), Value(48.5));

  try {
    automation.create("Kestavo.NoSuchClass");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    // A programmatic identifier that is not registered must surface as the runtime's error 429,
    // not as a raw COM code.
    EXPECT_EQ(f.number(), kErrCantCreateObject);
  }
}

}  // namespace
}  // namespace kestavo::com

/*
 * Drives the extension's COM object through its class factory, IDispatch and the typed vtable
 * interface, with a test engine behind it. GetClassObject is given a function that makes the
 * engine, so no registration is needed. The engine writes what it receives into one shared
 * EngineLog and takes from it how to behave, so a test can check both the COM answer and whether a
 * call got as far as the engine. The log outlives the objects, so a test that reads it must start
 * from a fresh one before it creates an object.
 */
#include "com/extension_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/class_factory.h"
#include "com/guids.h"
#include "com/module.h"
#include "com_test_support.h"
#include "fake_dispatch.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {
namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

using testing::ApartmentTest;
using testing::FakeDispatch;

// The engine's side of the calls: what it was given, and what it is to do.
struct EngineLog {
  // In order of arrival, with the arguments as the engine saw them after conversion from COM
  // types.
  std::vector<std::string> calls;
  // Lets Terminate fail, to show what becomes of an error raised during the last Release.
  bool terminate_raises = false;
  Shutdown shutdown = Shutdown::kHere;  // what PlaceShutdown answers
  std::function<void()> finish;         // what it was given
};
EngineLog& Log() {
  // One instance for the whole test program, reached by engines that the tests never hold a
  // pointer to.
  static EngineLog log;
  return log;
}

// Answers like the extension: "ge_start" replaces CMD and returns 3, "raise"
// changes CMD and then fails, "throw" raises something that is not a Failure, and
// every command reads the form's Tag (failing with 91 for Nothing).
class TestEngine final : public Engine {
 public:
  // Construction counts as the engine's start, so the log shows when the object made it.
  TestEngine() { Log().calls.push_back("initialize"); }
  Shutdown PlaceShutdown(std::function<void()> finish) override {
    // The callback is only stored here. With kHere the object ends the engine itself during the
    // last Release; with the other answers the engine lives until a test calls finish.
    Log().finish = std::move(finish);
    return Log().shutdown;
  }
  void Terminate() override {
    Log().calls.push_back("terminate");
    if (Log().terminate_raises) throw Failure(kErrPermissionDenied);
  }
  std::int16_t ProcessCommand(std::string& CMD, const ObjectRef& frm) override {
    // Tested before the form, so that this failure does not depend on one.
    if (CMD == "throw") throw std::runtime_error("unexpected");
    if (!frm) throw Failure(kErrObjectNotSet);
    // Reading a property proves that frm reaches the caller's own object: the text set on the fake
    // turns up in the log. A Nothing form has already failed above and leaves no entry.
    const Value tag = frm->get("Tag");
    Log().calls.push_back("command " + CMD + " tag " + std::get<std::string>(tag.storage()));
    if (CMD == "raise") {
      // The change comes before the failure on purpose, so a test can see that CMD is written back
      // even when the command fails.
      CMD = "changed";
      throw Failure(kErrFileNotFound, "Kestavo.txt is missing");
    }
    // Compares the beginning only and with case, so "ge_start;" followed by more text is replaced
    // as well.
    if (!CMD.starts_with("ge_start")) return 0;
    CMD = "LOAD;KESTAVO.SKIN||GE_EMBED";
    return 3;
  }
  std::string ReturnLabel(const std::string& LBL, const std::string& FMT) override {
    Log().calls.push_back("label " + LBL + " " + FMT);
    return LBL == "ge_tilt" ? "45" : "";
  }
  std::string ReturnIndicator(const std::string& IND) override {
    Log().calls.push_back("indicator " + IND);
    return IND == "ge_running" ? "True" : "False";
  }
};

std::unique_ptr<Engine> MakeTestEngine() { return std::make_unique<TestEngine>(); }
// Fails before there is an engine at all, to test what the factory answers then.
std::unique_ptr<Engine> MakeFailingEngine() { throw Failure(kErrOutOfMemory); }

class ExtensionObjectTest : public ApartmentTest {
 protected:
  void SetUp() override {
    ApartmentTest::SetUp();
    // Must come before CreateInstance, because the engine's constructor already logs "initialize".
    Log() = EngineLog{};
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(GetClassObject(CLSID_DVExtension, IID_IClassFactory,
                             reinterpret_cast<void**>(factory.put()), &MakeTestEngine),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch,
                                      reinterpret_cast<void**>(object_.put())),
              S_OK);
    // The fixture keeps the one reference that Make gives and drops it in TearDown.
    form_ = FakeDispatch::Make();
    form_->text_property(L"Tag", L"GE");
  }
  void TearDown() override {
    // Both COM references have to be gone before the base class calls CoUninitialize.
    object_ = ComPtr<IDispatch>();
    form_->Release();
    ApartmentTest::TearDown();
  }

  // Invokes `member` with arguments given left to right.
  HRESULT Invoke(const wchar_t* member, std::vector<VARIANT> args, VARIANT* result,
                 EXCEPINFO* info = nullptr, UINT* arg_error = nullptr, WORD flags = DISPATCH_METHOD) {
    LPOLESTR name = const_cast<LPOLESTR>(member);
    DISPID id = DISPID_UNKNOWN;
    // Goes through the name, as a late-bound caller does. If the lookup fails, its code is
    // returned and nothing is invoked.
    HRESULT hr = object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Reverses into the order rgvarg needs: {command, form} puts the form at index 0 and the
    // command at index 1. The copies are shallow, so by-reference arguments still point at the
    // caller's variables and ownership does not move.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO local{};
    hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                         info ? info : &local, arg_error);
    // Without an info from the caller the failure texts are freed here. A caller that passes one
    // owns its strings and must free them.
    if (!info) {
      SysFreeString(local.bstrDescription);
      SysFreeString(local.bstrSource);
    }
    return hr;
  }

  // Borrows the caller's BSTR. The object can put a new string in its place through this pointer,
  // so the variable must outlive the call.
  static VARIANT BstrRef(BSTR* ref) {
    VARIANT v;
    V_VT(&v) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&v) = ref;
    return v;
  }
  static VARIANT ByRef(VARIANT* ref) {
    VARIANT v;
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = ref;
    return v;
  }
  VARIANT Form() const {
    VARIANT v;
    V_VT(&v) = VT_DISPATCH;
    // No AddRef: the variant borrows the fixture's reference and must not be cleared.
    V_DISPATCH(&v) = form_;
    return v;
  }

  ComPtr<IDispatch> object_;
  FakeDispatch* form_ = nullptr;
};

TEST_F(ExtensionObjectTest, ProcessCommandWritesCmdBackForEveryByReferenceShape) {
  // A typed front end: BSTR by reference, form by reference.
  {
    Bstr cmd(SysAllocString(L"ge_start"));
    IDispatch* form = form_;
    VARIANT form_ref;
    V_VT(&form_ref) = VT_DISPATCH | VT_BYREF;
    V_DISPATCHREF(&form_ref) = &form;
    Variant result;
    // The command must change in the caller's own BSTR, although only the variant with its address
    // was passed.
    ASSERT_EQ(Invoke(L"ProcessCommand", {BstrRef(cmd.ref()), form_ref}, result.get()), S_OK);
    EXPECT_EQ(std::wstring(cmd.get()), L"LOAD;KESTAVO.SKIN||GE_EMBED");
    EXPECT_EQ(V_VT(result.get()), VT_I2);
    EXPECT_EQ(V_I2(result.get()), 3);
  }
  // A script host: variants by reference, holding text and the form.
  {
    Variant cmd;
    V_VT(cmd.get()) = VT_BSTR;
    V_BSTR(cmd.get()) = SysAllocString(L"ge_start");
    Variant form;
    V_VT(form.get()) = VT_DISPATCH;
    V_DISPATCH(form.get()) = form_;
    // The variant releases its pointer when it is cleared, so it needs a reference of its own.
    // Without this the fake would lose the one that TearDown gives back.
    form_->AddRef();
    Variant result;
    // The lower-case name must find the member too, since lookup ignores case.
    ASSERT_EQ(Invoke(L"processcommand", {ByRef(cmd.get()), ByRef(form.get())}, result.get()),
              S_OK);
    ASSERT_EQ(V_VT(cmd.get()), VT_BSTR);
    EXPECT_EQ(std::wstring(V_BSTR(cmd.get())), L"LOAD;KESTAVO.SKIN||GE_EMBED");
    EXPECT_EQ(V_I2(result.get()), 3);
  }
  // A variable holding a number is read as its text; not replaced, it stays the
  // caller's number.
  {
    Variant cmd;
    V_VT(cmd.get()) = VT_I4;
    V_I4(cmd.get()) = 5;
    Variant result;
    ASSERT_EQ(Invoke(L"ProcessCommand", {ByRef(cmd.get()), Form()}, result.get()), S_OK);
    EXPECT_EQ(V_I2(result.get()), 0);
    ASSERT_EQ(V_VT(cmd.get()), VT_I4);
    EXPECT_EQ(V_I4(cmd.get()), 5);
  }
  // Passed by value, the caller's text stays as it was.
  {
    Bstr cmd(SysAllocString(L"ge_start"));
    // Borrows the string that cmd owns, so only cmd may free it.
    VARIANT by_value;
    V_VT(&by_value) = VT_BSTR;
    V_BSTR(&by_value) = cmd.get();
    Variant result;
    ASSERT_EQ(Invoke(L"ProcessCommand", {by_value, Form()}, result.get()), S_OK);
    EXPECT_EQ(std::wstring(cmd.get()), L"ge_start");
    // The answer 3 shows that the engine did replace the command, but in its own copy.
    EXPECT_EQ(V_I2(result.get()), 3);
  }
  // Each of the four shapes reached the engine once and with the same kind of text; the number 5
  // arrived as "5". The fake's Tag was readable whether the form came by value or by reference.
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"initialize", "command ge_start tag GE",
                                                    "command ge_start tag GE", "command 5 tag GE",
                                                    "command ge_start tag GE"}));
}

TEST_F(ExtensionObjectTest, CmdGoesBackOnlyWhenTheCommandReplacedIt) {
  // Text beyond the ANSI code page loses characters on its way through ANSI: a
  // command left to the front end must come back as the front end gave it.
  struct Row {
    const wchar_t* cmd;
    const wchar_t* replaced;  // nullptr: left to the front end
  };
  const Row rows[] = {
      {L"load;\u0421\u043a\u0438\u043d.skin", nullptr},
      {L"main;\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", nullptr},
      {L"\uff2b\uff25\uff33\uff34\uff21\uff36\uff2f", nullptr},
      {L"ge_start;\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", L"LOAD;KESTAVO.SKIN||GE_EMBED"},
  };
  ComPtr<_DVExtension> typed;
  ASSERT_EQ(object_->QueryInterface(IID__DVExtension, reinterpret_cast<void**>(typed.put())), S_OK);
  for (const Row& row : rows) {
    // Where nothing is replaced, the very text that went in is expected back, character for
    // character.
    const std::wstring expected = row.replaced ? row.replaced : row.cmd;
    // Failures are named by index, since the wide command texts cannot go into a narrow message.
    // The subtraction works because rows is an array and row refers to an element of it.
    const auto name = "row " + std::to_string(&row - rows);
    {
      Bstr cmd(SysAllocString(row.cmd));
      Variant result;
      ASSERT_EQ(Invoke(L"ProcessCommand", {BstrRef(cmd.ref()), Form()}, result.get()), S_OK);
      EXPECT_EQ(std::wstring(cmd.get()), expected) << "IDispatch, BSTR by reference: " << name;
    }
    {
      Variant cmd;
      V_VT(cmd.get()) = VT_BSTR;
      V_BSTR(cmd.get()) = SysAllocString(row.cmd);
      Variant result;
      ASSERT_EQ(Invoke(L"ProcessCommand", {ByRef(cmd.get()), Form()}, result.get()), S_OK);
      ASSERT_EQ(V_VT(cmd.get()), VT_BSTR);
      EXPECT_EQ(std::wstring(V_BSTR(cmd.get())), expected) << "IDispatch, variant: " << name;
    }
    {
      Bstr cmd(SysAllocString(row.cmd));
      IDispatch* form = form_;
      // Neither 0 nor 3, so the check below also proves that the call wrote its answer.
      short answer = -1;
      ASSERT_EQ(typed->ProcessCommand(cmd.ref(), &form, &answer), S_OK);
      EXPECT_EQ(std::wstring(cmd.get()), expected) << "vtable: " << name;
      EXPECT_EQ(answer, row.replaced ? 3 : 0);
    }
  }
}

TEST_F(ExtensionObjectTest, LabelsAndIndicatorsAnswerText) {
  Bstr lbl(SysAllocString(L"ge_tilt"));
  Variant fmt;
  V_VT(fmt.get()) = VT_BSTR;
  V_BSTR(fmt.get()) = SysAllocString(L"0");
  Variant label;
  // The two arguments come in different shapes, a typed BSTR and a variant holding one. The log
  // must show both as plain text, in the order label, then format.
  ASSERT_EQ(Invoke(L"ReturnLabel", {BstrRef(lbl.ref()), ByRef(fmt.get())}, label.get()), S_OK);
  ASSERT_EQ(V_VT(label.get()), VT_BSTR);
  EXPECT_EQ(std::wstring(V_BSTR(label.get())), L"45");

  Variant ind;
  V_VT(ind.get()) = VT_BSTR;
  V_BSTR(ind.get()) = SysAllocString(L"ge_running");
  Variant indicator;
  ASSERT_EQ(Invoke(L"ReturnIndicator", {ByRef(ind.get())}, indicator.get()), S_OK);
  EXPECT_EQ(std::wstring(V_BSTR(indicator.get())), L"True");
  EXPECT_EQ(Log().calls,
            (std::vector<std::string>{"initialize", "label ge_tilt 0", "indicator ge_running"}));
}

TEST_F(ExtensionObjectTest, FailuresComeBackAsExceptionsWithTheirNumberAndText) {
  struct Row {
    const char* name;
    std::wstring cmd;
    bool nothing;
    HRESULT scode;
    std::wstring description;
    std::wstring cmd_after;
  };
  // An scode is 0x800A0000 plus the runtime number: 91 gives 0x5B, 53 gives 0x35 and 51 gives
  // 0x33. An exception that is not a Failure becomes 51 with a general text, so its own message
  // "unexpected" does not reach the caller. The "raise" row expects the changed command, because
  // write-back happens in spite of the failure.
  const std::vector<Row> rows = {
      {"null form", L"ge_start", true, static_cast<HRESULT>(0x800A005B),
       L"Object variable or With block variable not set", L"ge_start"},
      {"failure after changing CMD", L"raise", false, static_cast<HRESULT>(0x800A0035),
       L"Kestavo.txt is missing", L"changed"},
      {"not a Failure", L"throw", false, static_cast<HRESULT>(0x800A0033), L"Internal error",
       L"throw"},
  };
  for (const Row& row : rows) {
    Bstr cmd(SysAllocString(row.cmd.c_str()));
    VARIANT form = Form();
    // The type stays VT_DISPATCH with a null pointer, which is how Nothing is passed. It is a
    // valid argument, so the refusal comes from the engine and not from the argument check.
    if (row.nothing) V_DISPATCH(&form) = nullptr;
    Variant result;
    EXCEPINFO info{};
    ASSERT_EQ(Invoke(L"ProcessCommand", {BstrRef(cmd.ref()), form}, result.get(), &info),
              DISP_E_EXCEPTION)
        << row.name;
    Bstr description(info.bstrDescription);
    Bstr source(info.bstrSource);
    EXPECT_EQ(info.scode, row.scode) << row.name;
    EXPECT_EQ(std::wstring(description.get()), row.description) << row.name;
    // Names the extension as the source, whichever kind of exception was raised.
    EXPECT_EQ(std::wstring(source.get()), L"Kestavo") << row.name;
    EXPECT_EQ(std::wstring(cmd.get()), row.cmd_after) << row.name;
  }
}

TEST_F(ExtensionObjectTest, WrongArgumentsAreRefusedWithoutReachingTheEngine) {
  Bstr text(SysAllocString(L"ge_tilt"));
  VARIANT cmd = BstrRef(text.ref());
  VARIANT number;
  V_VT(&number) = VT_I2;
  V_I2(&number) = 1;
  VARIANT null_value;
  V_VT(&null_value) = VT_NULL;
  VARIANT missing;
  V_VT(&missing) = VT_ERROR;
  V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;

  struct Row {
    const char* name;
    const wchar_t* member;
    std::vector<VARIANT> args;
    HRESULT expected;
    UINT arg_error;  // rgvarg index of the refused argument
  };
  // Indexes count from the right because rgvarg is reversed: a refused second argument is 0, a
  // refused first argument of two is 1.
  const std::vector<Row> rows = {
      {"too few", L"ProcessCommand", {cmd}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", L"ReturnIndicator", {cmd, cmd}, DISP_E_BADPARAMCOUNT, 0},
      {"no arguments", L"ReturnLabel", {}, DISP_E_BADPARAMCOUNT, 0},
      {"form is text", L"ProcessCommand", {cmd, cmd}, DISP_E_TYPEMISMATCH, 0},
      {"form is a number", L"ProcessCommand", {cmd, number}, DISP_E_TYPEMISMATCH, 0},
      {"form left out", L"ProcessCommand", {cmd, missing}, DISP_E_PARAMNOTOPTIONAL, 0},
      {"command is an object", L"ProcessCommand", {Form(), Form()}, DISP_E_TYPEMISMATCH, 1},
      {"label is Null", L"ReturnLabel", {null_value, cmd}, DISP_E_TYPEMISMATCH, 1},
  };
  for (const Row& row : rows) {
    Variant result;
    // A value no row expects, so a match means that Invoke wrote the index. It is compared only
    // for type mismatches.
    UINT arg_error = 99;
    EXPECT_EQ(Invoke(row.member, row.args, result.get(), nullptr, &arg_error), row.expected)
        << row.name;
    if (row.expected == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(arg_error, row.arg_error) << row.name;
    }
  }
  // Not one of the rows above added a call.
  EXPECT_EQ(Log().calls, std::vector<std::string>{"initialize"});

  Variant result;
  // The members are methods, so a property put finds nothing even with a valid name and argument.
  EXPECT_EQ(Invoke(L"ReturnIndicator", {cmd}, result.get(), nullptr, nullptr,
                   DISPATCH_PROPERTYPUT),
            DISP_E_MEMBERNOTFOUND);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(object_->Invoke(42, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  LPOLESTR unknown = const_cast<LPOLESTR>(L"Quit");
  // Starts as 0 so that the check below proves the id was overwritten on failure.
  DISPID id = 0;
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

// What a VB caller does for obj.ProcessCommand(frm:=f, CMD:=c): the member's and the
// arguments' ids in one GetIDsOfNames, then Invoke with the named arguments first in
// rgvarg. (VBScript has no syntax for named arguments.)
TEST_F(ExtensionObjectTest, NamedArgumentsTakeTheirPositionsFromTheTypeLibrary) {
  struct Names {
    std::vector<const wchar_t*> names;
    HRESULT expected;
    std::vector<DISPID> ids;
  };
  // The first id is the member's own and the rest are argument positions counted from the left,
  // whatever order the names are asked in. One unknown name fails the whole lookup, yet the ids
  // that were found are still filled in and the unknown one becomes DISPID_UNKNOWN.
  const std::vector<Names> lookups = {
      {{L"ProcessCommand", L"CMD", L"frm"}, S_OK, {kDispProcessCommand, 0, 1}},
      {{L"processcommand", L"FRM", L"cmd"}, S_OK, {kDispProcessCommand, 1, 0}},
      {{L"ReturnLabel", L"FMT", L"LBL"}, S_OK, {kDispReturnLabel, 1, 0}},
      {{L"ReturnIndicator", L"IND"}, S_OK, {kDispReturnIndicator, 0}},
      {{L"ProcessCommand", L"CMD", L"form"}, DISP_E_UNKNOWNNAME,
       {kDispProcessCommand, 0, DISPID_UNKNOWN}},
      {{L"ReturnIndicator", L"LBL"}, DISP_E_UNKNOWNNAME, {kDispReturnIndicator, DISPID_UNKNOWN}},
  };
  for (const Names& row : lookups) {
    std::vector<LPOLESTR> names;
    for (const wchar_t* n : row.names) names.push_back(const_cast<LPOLESTR>(n));
    // The filler shows up in the comparison if the lookup leaves a slot unwritten.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                     LOCALE_USER_DEFAULT, ids.data()),
              row.expected)
        << row.names[1];
    EXPECT_EQ(ids, row.ids) << row.names[1];
  }

  struct Call {
    const char* name;
    std::vector<VARIANT> rgvarg;  // as Invoke gets it: the named ones first
    // Entry i is the position that rgvarg[i] takes. Arguments beyond this list are positional and
    // fill in from the right end of rgvarg.
    std::vector<DISPID> named;
    HRESULT expected;
    UINT arg_error;
  };
  Bstr first(SysAllocString(L"ge_start"));
  Bstr second(SysAllocString(L"ge_start"));
  Bstr third(SysAllocString(L"ge_start"));
  // In the second row the form is named as position 1, and the command, left over at the end,
  // takes position 0. Two arguments for the same position are refused at the named one that
  // clashes: index 1 when CMD is named twice, index 0 when a named CMD meets a positional one.
  // DISPID_PROPERTYPUT is -3 and so is no position either.
  const std::vector<Call> calls = {
      {"both named, frm first", {Form(), BstrRef(first.ref())}, {1, 0}, S_OK, 0},
      {"CMD by position, frm named", {Form(), BstrRef(second.ref())}, {1}, S_OK, 0},
      {"both named, CMD first", {BstrRef(third.ref()), Form()}, {0, 1}, S_OK, 0},
      {"a position beyond the arguments", {Form(), BstrRef(third.ref())}, {2, 0},
       DISP_E_PARAMNOTFOUND, 0},
      {"CMD twice", {BstrRef(third.ref()), BstrRef(third.ref())}, {0, 0}, DISP_E_PARAMNOTFOUND, 1},
      {"named CMD beside CMD by position", {BstrRef(third.ref()), Form()}, {0},
       DISP_E_PARAMNOTFOUND, 0},
      {"a negative position", {Form(), BstrRef(third.ref())}, {DISPID_PROPERTYPUT},
       DISP_E_PARAMNOTFOUND, 0},
      {"form named, and text", {BstrRef(third.ref()), BstrRef(third.ref())}, {1},
       DISP_E_TYPEMISMATCH, 0},
  };
  // A copy, because DISPPARAMS takes pointers to data that is not const.
  for (Call row : calls) {
    DISPPARAMS params{row.rgvarg.data(), row.named.data(), static_cast<UINT>(row.rgvarg.size()),
                      static_cast<UINT>(row.named.size())};
    Variant result;
    EXCEPINFO info{};
    UINT arg_error = 99;
    EXPECT_EQ(object_->Invoke(kDispProcessCommand, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                              &params, result.get(), &info, &arg_error),
              row.expected)
        << row.name;
    if (row.expected == S_OK) {
      EXPECT_EQ(V_I2(result.get()), 3) << row.name;
    } else {
      EXPECT_EQ(arg_error, row.arg_error) << row.name;
    }
  }
  EXPECT_EQ(std::wstring(first.get()), L"LOAD;KESTAVO.SKIN||GE_EMBED");
  EXPECT_EQ(std::wstring(second.get()), L"LOAD;KESTAVO.SKIN||GE_EMBED");
  // Replaced by the third row. The refused rows that use the same string afterwards must leave it
  // alone, and the log below holds only three commands.
  EXPECT_EQ(std::wstring(third.get()), L"LOAD;KESTAVO.SKIN||GE_EMBED");
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"initialize", "command ge_start tag GE",
                                                    "command ge_start tag GE",
                                                    "command ge_start tag GE"}));

  // More names than arguments, or none to go with their count.
  VARIANT one = BstrRef(first.ref());
  DISPID ids[2] = {0, 1};
  // The counts come after the two pointers: one argument, two names.
  DISPPARAMS too_many{&one, ids, 1, 2};
  EXPECT_EQ(object_->Invoke(kDispReturnIndicator, IID_NULL, 0, DISPATCH_METHOD, &too_many,
                            nullptr, nullptr, nullptr),
            E_INVALIDARG);
  DISPPARAMS no_ids{&one, nullptr, 1, 1};
  EXPECT_EQ(object_->Invoke(kDispReturnIndicator, IID_NULL, 0, DISPATCH_METHOD, &no_ids, nullptr,
                            nullptr, nullptr),
            E_INVALIDARG);
}

TEST_F(ExtensionObjectTest, TheVtableFaceBindsTypedArguments) {
  ComPtr<_DVExtension> typed;
  ASSERT_EQ(object_->QueryInterface(IID__DVExtension, reinterpret_cast<void**>(typed.put())), S_OK);
  Bstr cmd(SysAllocString(L"ge_start"));
  IDispatch* form = form_;
  short answer = -1;
  ASSERT_EQ(typed->ProcessCommand(cmd.ref(), &form, &answer), S_OK);
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(std::wstring(cmd.get()), L"LOAD;KESTAVO.SKIN||GE_EMBED");

  IDispatch* nothing = nullptr;
  // The vtable call has no EXCEPINFO. The number comes back as the HRESULT itself, and the text
  // goes into the thread's error object.
  EXPECT_EQ(typed->ProcessCommand(cmd.ref(), &nothing, &answer),
            static_cast<HRESULT>(0x800A005B));
  ComPtr<IErrorInfo> error;
  // Reading the error object also removes it from the thread, and another call could replace it,
  // so it is fetched straight after the failure.
  ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
  Bstr description;
  error->GetDescription(description.put());
  EXPECT_EQ(std::wstring(description.get()), L"Object variable or With block variable not set");
  ComPtr<ISupportErrorInfo> supports;
  ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(supports.put())),
            S_OK);
  // Automation clients ask this before they rely on the error object for an interface.
  EXPECT_EQ(supports->InterfaceSupportsErrorInfo(IID__DVExtension), S_OK);

  Bstr ind(SysAllocString(L"ge_showgps"));
  Bstr state;
  ASSERT_EQ(typed->ReturnIndicator(ind.ref(), state.put()), S_OK);
  EXPECT_EQ(std::wstring(state.get()), L"False");
}

TEST_F(ExtensionObjectTest, LateBoundCallersReachItThroughTheAutomationLayer) {
  // Joins this program's own caller side to its own object, so values pass through both
  // conversions, from Value to VARIANT and back.
  DispatchObject extension(object_.get());
  EXPECT_EQ(extension.call("ReturnLabel", {Value("ge_tilt"), Value("")}), Value("45"));
  EXPECT_EQ(extension.call("ReturnIndicator", {Value("ge_running")}), Value("True"));
  try {
    extension.call("ProcessCommand", {Value("ge_start"), Value(ObjectRef())});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    // The number makes a round trip: the engine raises 91, it crosses as 0x800A005B, and the
    // wrapper turns it into 91 again.
    EXPECT_EQ(f.number(), kErrObjectNotSet);
    EXPECT_EQ(f.description(), "Object variable or With block variable not set");
  }
  try {
    extension.call("ReturnIndicator", {});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    // DISP_E_BADPARAMCOUNT from Invoke arrives as the runtime's number for a wrong argument count.
    EXPECT_EQ(f.number(), 450);
  }
}

TEST_F(ExtensionObjectTest, TheTypeLibraryDescribesTheSameInterface) {
  UINT count = 0;
  ASSERT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(object_->GetTypeInfo(0, 0, info.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, IID__DVExtension));
  // The attributes belong to the type information and must be handed back to it, not freed. The
  // same goes for the library's attributes below.
  info->ReleaseTypeAttr(attr);
  for (const auto& [name, id] : {std::pair{L"ProcessCommand", kDispProcessCommand},
                                 std::pair{L"ReturnLabel", kDispReturnLabel},
                                 std::pair{L"ReturnIndicator", kDispReturnIndicator}}) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    MEMBERID member = 0;
    // Callers that bind early take these ids from the type library, so they must equal the
    // constants that Invoke answers to.
    ASSERT_EQ(info->GetIDsOfNames(&n, 1, &member), S_OK);
    EXPECT_EQ(member, id);
  }

  ComPtr<ITypeLib> library;
  ASSERT_EQ(LoadOwnTypeLib(library.put()), S_OK);
  TLIBATTR* lib = nullptr;
  ASSERT_EQ(library->GetLibAttr(&lib), S_OK);
  EXPECT_TRUE(IsEqualGUID(lib->guid, LIBID_Kestavo));
  EXPECT_EQ(lib->wMajorVerNum, kLibMajor);
  EXPECT_EQ(lib->wMinorVerNum, kLibMinor);
  library->ReleaseTLibAttr(lib);
  ComPtr<ITypeInfo> coclass;
  // The library must also describe the class that can be created, not just its interface.
  EXPECT_EQ(library->GetTypeInfoOfGuid(CLSID_DVExtension, coclass.put()), S_OK);
}

class LifetimeTest : public ApartmentTest {};

TEST_F(LifetimeTest, CreationStartsTheEngineAndTheLastReleaseEndsIt) {
  Log() = EngineLog{};
  Log().terminate_raises = true;  // dropped: Release cannot report it
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(GetClassObject(CLSID_DVExtension, IID_IClassFactory,
                           reinterpret_cast<void**>(factory.put()), &MakeTestEngine),
            S_OK);
  // A raw pointer, so that each AddRef and Release is visible in the test.
  IUnknown* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  // The factory is alive as well but has a count of its own, so this is 1 and not 2.
  EXPECT_EQ(LiveObjects(), 1);
  EXPECT_EQ(Log().calls, std::vector<std::string>{"initialize"});
  object->AddRef();
  object->Release();
  // The pair above brought the count back to one, and that must not end the engine.
  EXPECT_EQ(Log().calls, std::vector<std::string>{"initialize"});
  object->Release();
  // Terminate was logged before it threw. The object is still destroyed and uncounted, and no
  // exception leaves Release.
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"initialize", "terminate"}));
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(LifetimeTest, AShutdownPlacedElsewhereKeepsTheObjectCountedUntilItRuns) {
  for (const Shutdown placed : {Shutdown::kHandedOver, Shutdown::kLeftAlive}) {
    Log() = EngineLog{};
    Log().shutdown = placed;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(GetClassObject(CLSID_DVExtension, IID_IClassFactory,
                             reinterpret_cast<void**>(factory.put()), &MakeTestEngine),
              S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    // The caller sees an ordinary last Release, although the object lives on until finish has run.
    // The caller's pointer must not be used after this.
    EXPECT_EQ(object->Release(), 0u);
    // (An object already shut down must not be finished again.)
    ASSERT_EQ(Log().calls, std::vector<std::string>{"initialize"}) << "no shutdown yet";
    EXPECT_EQ(LiveObjects(), 1) << "the module stays";
    ASSERT_TRUE(Log().finish);
    // The engine's own thread runs it (handed over); a left one is run here only to
    // end the test clean.
    Log().finish();
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"initialize", "terminate"}));
    EXPECT_EQ(LiveObjects(), 0);
  }
}

TEST_F(LifetimeTest, TheClassObjectRefusesWhatItCannotMake) {
  // Not null, so that the check below proves a refusal clears it.
  void* out = reinterpret_cast<void*>(1);
  // An interface id passed as the class id serves as a class the module does not offer.
  EXPECT_EQ(GetClassObject(IID_IDispatch, IID_IClassFactory, &out, &MakeTestEngine),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(GetClassObject(CLSID_DVExtension, IID_IClassFactory,
                           reinterpret_cast<void**>(factory.put()), &MakeFailingEngine),
            S_OK);
  IUnknown* object = nullptr;
  // The engine's failure number 7 comes back as 0x800A0007, and no half-made object is left
  // behind.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
            static_cast<HRESULT>(0x800A0007));
  EXPECT_EQ(object, nullptr);
  // The refusal depends only on there being an outer object, so any non-null pointer will do.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.get());
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  // Neither failed creation may leave a count behind, or the module would never be unloaded.
  EXPECT_EQ(LiveObjects(), 0);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(ServerLocks(), 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ServerLocks(), 0);
  // The count stops at zero. At -1 a later lock would only bring it back to zero, and the module
  // could unload while a client holds it.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ServerLocks(), 0) << "one unlock too many";
  // A class factory keeps the module as an object does.
  EXPECT_EQ(LiveClassFactories(), 1);
  factory = ComPtr<IClassFactory>();
  EXPECT_EQ(LiveClassFactories(), 0);
}

}  // namespace
}  // namespace kestavo::com

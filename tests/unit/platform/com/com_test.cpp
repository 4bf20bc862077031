/*
 * Exercises the small COM layer: identifiers, error checks, the class registry, the smart pointer
 * and the apartment bookkeeping of each thread. A counted test object reports its destruction
 * through an integer, which makes reference mistakes visible as a wrong count. Factories around
 * this object are registered under a test class, and CoCreateInstance has to find them, pass on
 * their result and leave the out pointer null on failure. The registry is shared by the process,
 * so tests must remove what they register; apartment state belongs to a thread.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/com.h"

namespace {

const CLSID kTestClass = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kTestInterface = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {8, 7, 6, 5, 4, 3, 2, 1}};

struct ITest : IUnknown {
    virtual int Value() = 0;
};

// A counted test object that reports its destruction.
class TestObject : public ITest, public ComRefCount {
public:
    // The counter is borrowed, may be null, and must outlive the object. A new object starts with
    // one reference, which belongs to its creator.
    TestObject(int value, int* destroyed) : m_value(value), m_destroyed(destroyed) {}
    // Adds a reference only when it hands out a pointer; on refusal the out parameter is cleared,
    // as COM callers expect.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IID_IUnknown || iid == kTestInterface) {
            AddRef();
            *object = static_cast<ITest*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override {
        ULONG left = 0;
        // The remaining count sits in a local variable, so it can still be returned after the
        // object has deleted itself.
        if (ReleaseImpl(&left)) delete this;
        return left;
    }
    int Value() override { return m_value; }

private:
    // Private, so that Release is the only way to destroy an object and none can live on the
    // stack.
    ~TestObject() override {
        if (m_destroyed) ++*m_destroyed;
    }
    int m_value;
    int* m_destroyed;
};

// QueryInterface takes the caller's reference, then Release drops the one from creation. If the
// interface was refused, that Release destroys the object, so nothing leaks. The values are
// captured by copy because the factory is kept after this function returns.
ComClassFactory FactoryOf(int value, int* destroyed = nullptr) {
    return [=](const IID& iid, void** object) {
        auto* created = new TestObject(value, destroyed);
        HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    };
}

// Cleans up even after a failed assertion. Removing a class that is no longer registered does no
// harm, so tests may also unregister it themselves.
class ComRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { ComUnregisterClass(kTestClass); }
};

TEST(GuidTest, PrintsUpperCaseWithBraces) {
    // The first two bytes of Data4 form the fourth group and the other six the last one, each
    // printed with its leading zero.
    EXPECT_EQ(GuidToString(kTestClass), "{11111111-2222-3333-0102-030405060708}");
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(GuidTest, ComparesEveryField) {
    GUID other = kTestClass;
    EXPECT_TRUE(other == kTestClass);
    // Only the last byte differs, which a comparison that stops early would miss.
    other.Data4[7] = 9;
    EXPECT_FALSE(other == kTestClass);
    EXPECT_FALSE(IID_IConnectionPoint == IID_IConnectionPointContainer);
}

TEST(ComErrorTest, CheckThrowsOnlyOnFailure) {
    EXPECT_NO_THROW(ComCheck(S_OK));
    // S_FALSE is a success code other than zero, so a check against S_OK alone would throw here.
    EXPECT_NO_THROW(ComCheck(S_FALSE));
    try {
        ComCheck(RPC_E_DISCONNECTED);
        FAIL() << "no exception";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), RPC_E_DISCONNECTED);
        EXPECT_STREQ(error.what(), "COM error 80010108");
    }
}

TEST_F(ComRegistryTest, UnregisteredClassIsReported) {
    // Starts as a non-null value so that the clearing on failure can be observed.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ComRegistryTest, CreatesFromRegisteredFactoryInEveryContext) {
    ComRegisterClass(kTestClass, FactoryOf(7));
    // The context does not select the factory: one registration answers for all of them.
    for (DWORD context :
         {CLSCTX_INPROC_SERVER, CLSCTX_LOCAL_SERVER, CLSCTX_REMOTE_SERVER, CLSCTX_ALL}) {
        ComPtr<ITest> test;
        ASSERT_EQ(
            CoCreateInstance(kTestClass, nullptr, context, kTestInterface, test.ReceiveVoid()),
            S_OK);
        EXPECT_EQ(test->Value(), 7);
        EXPECT_EQ(OleRun(test.Get()), S_OK);
    }
}

TEST_F(ComRegistryTest, FactoryFailureIsPassedOn) {
    ComRegisterClass(kTestClass, [](const IID&, void** object) {
        *object = reinterpret_cast<void*>(1);  // a faulty factory must not leak this out
        return CO_E_SERVER_EXEC_FAILURE;
    });
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ComRegistryTest, UnknownInterfaceAndBadArguments) {
    ComRegisterClass(kTestClass, FactoryOf(1));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IConnectionPoint, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Without a place for the result, the call is refused with E_POINTER.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    int destroyed = 0;
    auto* outer = new TestObject(0, &destroyed);
    EXPECT_EQ(CoCreateInstance(kTestClass, outer, CLSCTX_ALL, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    outer->Release();
    // One Release was enough, so the refused call kept no reference to the outer object.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

TEST_F(ComRegistryTest, RegisteringAgainReplacesAndUnregisterRemoves) {
    ComRegisterClass(kTestClass, FactoryOf(1));
    ComRegisterClass(kTestClass, FactoryOf(2));
    ComPtr<ITest> test;
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kTestInterface, test.ReceiveVoid()),
              S_OK);
    EXPECT_EQ(test->Value(), 2);
    ComUnregisterClass(kTestClass);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kTestInterface, test.ReceiveVoid()),
              REGDB_E_CLASSNOTREG);
    // The pointer held the second object before this call. It is empty now because ReceiveVoid
    // releases the old content first, so a failed creation cannot leave a stale object behind.
    EXPECT_FALSE(test);
}

TEST_F(ComRegistryTest, FactoryMayUseTheRegistry) {
    // Creation runs without the registry's lock, so a factory that looks up another class
    // does not deadlock.
    const CLSID inner = {0x99, 0, 0, {0}};
    ComRegisterClass(inner, FactoryOf(5));
    ComRegisterClass(kTestClass, [&](const IID& iid, void** object) {
        return CoCreateInstance(inner, nullptr, CLSCTX_ALL, iid, object);
    });
    ComPtr<ITest> test;
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kTestInterface, test.ReceiveVoid()),
              S_OK);
    EXPECT_EQ(test->Value(), 5);
    // The fixture removes only its own class, and this factory's class has to be removed here.
    ComUnregisterClass(inner);
}

// One thread replaces the factory and removes it every tenth round while three others create
// objects. Either outcome is valid for them, but the pointer must be set exactly when the call
// succeeded.
TEST_F(ComRegistryTest, RegistryIsThreadSafe) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    ComRegisterClass(kTestClass, FactoryOf(i));
                    if (i % 10 == 0) ComUnregisterClass(kTestClass);
                } else {
                    ComPtr<ITest> test;
                    HRESULT hr = CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kTestInterface,
                                                  test.ReceiveVoid());
                    EXPECT_TRUE(hr == S_OK || hr == REGDB_E_CLASSNOTREG);
                    EXPECT_EQ(SUCCEEDED(hr), static_cast<bool>(test));
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// Object 3 ends up shared by copy and moved, so resetting copy destroys nothing. Assigning moved
// to other frees object 4, giving a count of 1. Receive then drops other's reference, and object 3
// goes with moved at the end of the block, giving 2.
TEST(ComPtrTest, CopiesMovesAndReleases) {
    int destroyed = 0;
    {
        auto first = ComPtr<ITest>::Attach(new TestObject(3, &destroyed));
        ComPtr<ITest> copy = first;
        ComPtr<ITest> moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(moved.Get(), copy.Get());
        copy.Reset();
        EXPECT_EQ(destroyed, 0);
        ComPtr<ITest> other = ComPtr<ITest>::Attach(new TestObject(4, &destroyed));
        other = moved;  // releases the object other held
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(other->Value(), 3);
        ITest** slot = other.Receive();  // an out parameter starts empty
        EXPECT_EQ(*slot, nullptr);
    }
    EXPECT_EQ(destroyed, 2);
}

// Both lists run in parallel, with one expected result for each call.
struct ApartmentCase {
    const char* name;
    std::vector<DWORD> calls;
    std::vector<HRESULT> expected;
};

class ApartmentTest : public ::testing::TestWithParam<ApartmentCase> {};

// Each case runs on a fresh thread, so the thread's bookkeeping starts empty.
TEST_P(ApartmentTest, ResultsFollowThePlatform) {
    const ApartmentCase& c = GetParam();
    std::vector<HRESULT> results;
    // Joined within the same statement, so the captured references stay valid and the results are
    // complete before they are compared.
    std::thread([&] {
        for (DWORD call : c.calls) {
            if (call == 0xFFFFFFFF) {
                CoUninitialize();
                // CoUninitialize returns nothing; S_OK is recorded to keep the results aligned
                // with the calls.
                results.push_back(S_OK);
            } else {
                results.push_back(CoInitializeEx(nullptr, call));
            }
        }
    }).join();
    EXPECT_EQ(results, c.expected);
}

constexpr DWORD kUninit = 0xFFFFFFFF;
constexpr DWORD kMta = COINIT_MULTITHREADED;
constexpr DWORD kSta = COINIT_APARTMENTTHREADED;

// Successful calls are counted, including those that return S_FALSE; refused ones are not. In
// FreshAfterLastUninit two initialisations raise the count to 2, the first uninitialise leaves 1,
// so the other kind is still refused, and the second leaves 0, so it is then accepted. Had the
// refusal counted, the last call would fail too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApartmentTest,
    ::testing::Values(
        ApartmentCase{"FirstIsOk", {kMta}, {S_OK}},
        ApartmentCase{"AgainIsFalse", {kMta, kMta, kMta}, {S_OK, S_FALSE, S_FALSE}},
        ApartmentCase{"OtherKindChangesMode", {kMta, kSta}, {S_OK, RPC_E_CHANGED_MODE}},
        ApartmentCase{"OtherKindFirst", {kSta, kMta, kSta}, {S_OK, RPC_E_CHANGED_MODE, S_FALSE}},
        ApartmentCase{"FreshAfterLastUninit",
                      {kMta, kMta, kUninit, kSta, kUninit, kSta},
                      {S_OK, S_FALSE, S_OK, RPC_E_CHANGED_MODE, S_OK, S_OK}},
        ApartmentCase{"UninitWithoutInit", {kUninit, kMta}, {S_OK, S_OK}}),
    [](const auto& info) { return info.param.name; });

// Runs on the test's own thread, so its state must be cleared again for later tests. Only the
// first call succeeded here, hence a single CoUninitialize.
TEST(ApartmentTest, ThreadsAreIndependent) {
    ASSERT_EQ(CoInitializeEx(nullptr, kSta), S_OK);
    HRESULT other = E_FAIL;
    std::thread([&] { other = CoInitializeEx(nullptr, kMta); }).join();
    EXPECT_EQ(other, S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, kMta), RPC_E_CHANGED_MODE);
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(1), kSta), E_INVALIDARG);
    CoUninitialize();
}

}  // namespace

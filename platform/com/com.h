#pragma once

// A minimal COM-shaped layer: GUIDs, HRESULTs, reference-counted interfaces, creation of an
// object by class id from a registry of class factories, connection points, and ComError
// for failures that reach a caller as an exception. Texts are 8-bit Latin-1 std::string;
// the conversion to the wire happens inside the objects that talk to another process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using DISPID = int32_t;

constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHResult(0x80080005);
constexpr HRESULT RPC_E_DISCONNECTED = MakeHResult(0x80010108);
constexpr HRESULT RPC_E_SERVER_UNAVAILABLE = MakeHResult(0x800706BA);  // from Win32 error 1722
constexpr HRESULT RPC_E_TIMEOUT = MakeHResult(0x8001011F);
constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHResult(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    friend bool operator==(const GUID& a, const GUID& b);
};
using IID = GUID;
using CLSID = GUID;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GuidToString(const GUID& guid);

// The interfaces the layer knows.
extern const IID IID_IUnknown;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;

// "COM error XXXXXXXX": the HRESULT as eight upper-case hexadecimal digits, the text that
// every COM failure is reported with.
std::string ComErrorText(HRESULT hr);

// A failed HRESULT that reaches the caller as an exception; what() is ComErrorText(hr).
class ComError : public std::runtime_error {
public:
    explicit ComError(HRESULT hr);
    HRESULT Error() const { return m_hr; }

private:
    HRESULT m_hr;
};

// Throws ComError when hr failed.
void ComCheck(HRESULT hr);

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// An event sink's dispatch interface with string-argument methods (DISPID, one text).
struct IDispatchSink : IUnknown {
    virtual HRESULT Invoke(DISPID dispid, const std::string& argument, int32_t* result) = 0;
};

struct IConnectionPoint : IUnknown {
    // sink must answer QueryInterface for the connection point's event interface id.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

// Apartment set-up. Results follow the platform: S_OK the first time on a thread, S_FALSE
// when the thread already joined the same apartment kind.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// Creates an object by class id from the registered class factories.
// REGDB_E_CLASSNOTREG when none is registered; the factory's HRESULT when it fails.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object);
// Puts an object created as IUnknown into the running state.
HRESULT OleRun(IUnknown* object);

// A class factory: creates an object and queries it for iid.
using ComClassFactory = std::function<HRESULT(const IID& iid, void** object)>;
// Registers (or replaces) the factory of a class id; tests register fakes this way.
void ComRegisterClass(const CLSID& clsid, ComClassFactory factory);
void ComUnregisterClass(const CLSID& clsid);

// An owning interface pointer, released when it goes.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : m_p(other.m_p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) noexcept {
        T* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
        return *this;
    }
    // Takes over a reference the caller already owns.
    static ComPtr Attach(T* p) {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    void Reset() {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: releases what is held and gives the address to fill.
    T** Receive() {
        Reset();
        return &m_p;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

private:
    T* m_p = nullptr;
};

// Reference counting for implementations: derive from the interfaces, then from this.
class ComRefCount {
public:
    ULONG AddRefImpl() { return ++m_count; }
    // True when the count dropped to zero and the object must delete itself.
    bool ReleaseImpl(ULONG* remaining) {
        ULONG left = --m_count;
        if (remaining) *remaining = left;
        return left == 0;
    }

private:
    std::atomic<ULONG> m_count{1};
};

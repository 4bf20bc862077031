// The info component's class: each instance makes one call (About box or diagnostics
// window) on the caller's thread, which runs the application's windows.

#include "platform/info/infoclass.h"

#include <string>

#include <QApplication>
#include <QPointer>

#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "platform/info/info.h"
#include "platform/qttext/qttext.h"

namespace {

// The one diagnostics window of the process; gone when the operator closed it.
QPointer<CDiagnosticsWindow>& Diagnostics() {
    static QPointer<CDiagnosticsWindow> window;
    return window;
}

class CInfoObject : public IMorlecInfo, private ComRefCount {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IMorlecInfo)) return E_NOINTERFACE;
        *object = static_cast<IMorlecInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override {
        ULONG remaining = 0;
        if (ReleaseImpl(&remaining)) delete this;
        return remaining;
    }

    HRESULT ShowAbout(const std::string& appPath, const std::string& altImagePath) override {
        if (!qApp) return E_UNEXPECTED;
        CAboutBox box(ToQString(appPath), ToQString(altImagePath), QApplication::activeWindow());
        box.exec();
        return S_OK;
    }

    HRESULT ShowDiagnostics(const std::string& /*params*/) override {
        if (!qApp) return E_UNEXPECTED;
        QPointer<CDiagnosticsWindow>& window = Diagnostics();
        if (!window) {
            window = new CDiagnosticsWindow;
            // Closing the window ends it and gives the viewer endpoint up.
            window->setAttribute(Qt::WA_DeleteOnClose);
        }
        window->show();
        window->raise();
        window->activateWindow();
        return S_OK;
    }

private:
    ~CInfoObject() override = default;
};

}  // namespace

void InfoRegisterClass() {
    ComRegisterClass(CLSID_MorlecInfo, [](const IID& iid, void** object) -> HRESULT {
        auto* created = new CInfoObject;
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    });
}

void InfoCloseWindows() {
    delete Diagnostics().data();
}

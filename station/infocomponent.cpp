#include "station/infocomponent.h"

#include <exception>

#include "lib/utils/utils.h"
#include "platform/com/com.h"
#include "platform/info/info.h"
#include "platform/process/programpath.h"

namespace {

// Creates an instance, makes the one call and releases the instance. Every kind of server
// is allowed; an error of creation or call is dropped, as is anything else the component
// throws, so the window goes on whatever the component does.
template <class Call>
void WithInfo(Call call) {
    try {
        ComPtr<IMorlecInfo> info;
        HRESULT hr = CoCreateInstance(CLSID_MorlecInfo, nullptr, CLSCTX_ALL, IID_IMorlecInfo,
                                      info.ReceiveVoid());
        if (FAILED(hr) || !info) return;
        call(*info.Get());
    } catch (const std::exception&) {
    }
}

}  // namespace

void InfoShowAbout(const std::string& appPath) {
    WithInfo([&](IMorlecInfo& info) { info.ShowAbout(appPath, std::string()); });
}

void InfoShowDiagnostics() {
    WithInfo([](IMorlecInfo& info) { info.ShowDiagnostics(std::string()); });
}

std::string InfoAppPath() {
    return UtilsRemoveExtension(PlatformExecutablePath()) + ".EXE";
}

/*
 * Keeps the settings in public fields and moves them between memory and two profile files. A load
 * builds a CProfile and a CSection for the length of the call and fills the fields from them. A
 * write sets its fields first, or takes them as they stand in WriteHandling, passes them to the
 * section key by key and ends in Finish, which records the file's time and builds the result. The
 * static functions need no record, so a file can be checked, or its project read, before one
 * exists.
 */
#include "config/settings.h"

#include "config/profile.h"
#include "config/profilefile.h"
#include "config/profiletext.h"
#include "config/section.h"
#include "config/toolargereports.h"
#include "lib/utils/checkedcopy.h"
#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/process/programpath.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kPreselect = "Preselect";
constexpr const char* kRedundancy = "Redundancy";
// Serves as the default for both reading and writing the filters. The two must agree: a filter
// equal to it leaves no key in the file, and the missing key then reads back as the same text.
constexpr const char* kAllFilter = "*";
constexpr unsigned kValueFieldText = 113;

}  // namespace

CMorlecSettings::CMorlecSettings(IFsBackend& files, std::shared_ptr<CTooLargeReports> tooLarge)
    : CMorlecSettings(files, UtilsChangeExtension(PlatformProgramPath(), "cfg"),
                      std::move(tooLarge)) {}

// Members are initialised in the order the class declares them, so m_strConfigFile must stay
// declared before m_strRedundancyFile, which is derived from it. The parameter configFile has been
// moved from by then, which is why the member is read instead.
CMorlecSettings::CMorlecSettings(IFsBackend& files, std::string configFile,
                                 std::shared_ptr<CTooLargeReports> tooLarge)
    : m_strValueField(UtilsLoadText(kValueFieldText)),
      m_files(&files),
      m_tooLarge(tooLarge ? std::move(tooLarge) : std::make_shared<CTooLargeReports>()),
      m_strConfigFile(std::move(configFile)),
      m_strRedundancyFile(UtilsChangeExtension(m_strConfigFile, "cfg2")) {}

void CMorlecSettings::LoadSettings(bool hasMsgPriority) {
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    CSection section(profile, kSettings);
    // The mode numbers are stored as read, without a range check, so a field may hold a value that
    // its enum does not name.
    section.GetInt("HandleSigning", m_nHandleSigning, kSigningNone);
    section.GetInt("HandleGoing", m_nHandleGoing, kGoingNone);
    section.GetBool("SignTavrixToCC", m_bSignTavrixToCC, true);
    section.GetBool("UseMessagePriority", m_bUseMessagePriority, true);
    section.GetString("TxtComming", m_strTxtComming, "");
    section.GetString("TxtSigned", m_strTxtSigned, "");
    section.GetString("TxtGoing", m_strTxtGoing, "");
    section.GetString("DefaultTarget", m_strDefaultTarget, "");
    section.GetString("Project", m_strProject, "");
    section.GetInt("OnCloseAction", m_nOnCloseAction, kCloseHide);
    section.GetBool("SendAllMessages", m_bSendAllMessages, true);
    section.GetString("TextBlock", m_strTextBlock, "");
    section.GetInt("TargetBlock", m_nTargetBlock, 0);
    // These three have no fixed default: a key deleted while the program runs leaves the
    // value it had.
    section.GetString("ValueField", m_strValueField, m_strValueField);
    section.GetBool("TerminateOnShutdown", m_bTerminateOnShutdown, m_bTerminateOnShutdown);
    section.GetBool("ExitTavrixOnClose", m_bExitTavrixOnClose, m_bExitTavrixOnClose);
    // Only the memory is changed, so the choice comes back with a link that has priorities.
    if (!hasMsgPriority) m_bUseMessagePriority = false;
    RecordConfigTime();
}

// Stops at the first fitting header. Names compare without regard to case, so "[SETTINGS]" counts,
// while an entry such as "Settings=1" does not. Empty content gives false.
bool CMorlecSettings::IsConfigurationText(std::string_view content) {
    size_t position = 0;
    ProfileLine line;
    while (ProfileNextLine(content, position, line)) {
        if (line.kind == ProfileLineKind::kSection &&
            (ProfileNamesEqual(line.name, kSettings) || ProfileNamesEqual(line.name, kPreselect)))
            return true;
    }
    return false;
}

// The states are kept apart because a missing file is acceptable and yields an empty text, while
// one that exists but cannot be used yields a reason.
std::string CMorlecSettings::ConfigurationFault(IFsBackend& files, const std::string& configFile) {
    std::string content;
    switch (ProfileReadFile(files, configFile, content)) {
        case ProfileFileState::kMissing:
            return {};
        case ProfileFileState::kUnreadable: {
            FsStatus status;
            // A second look at the path tells a regular file that could not be read from something
            // else, such as a folder. When the status cannot be had either, regular is false and
            // the answer is kNotRegular.
            const bool regular =
                FsStat(files, configFile, status) == 0 && status.kind == FsKind::kRegular;
            return UtilsCopyOutcomeText(
                regular ? UtilsCopyOutcome::kUnreadable : UtilsCopyOutcome::kNotRegular,
                kProfileMaxSize);
        }
        case ProfileFileState::kTooLarge:
            return UtilsCopyOutcomeText(UtilsCopyOutcome::kTooLarge, kProfileMaxSize);
        case ProfileFileState::kRead:
            break;
    }
    // Content that was read but holds neither section is refused, and that includes empty content.
    if (IsConfigurationText(content)) return {};
    return UtilsCopyOutcomeText(UtilsCopyOutcome::kRefused, kProfileMaxSize);
}

std::string CMorlecSettings::ReadProject(IFsBackend& files, const std::string& configFile,
                                         CTooLargeReports& tooLarge) {
    CProfile profile(files, configFile, tooLarge);
    return profile.ReadString(kSettings, "Project", "");
}

// Does not call RecordConfigTime, so m_tmConfigFile keeps the time set by the last load of
// "Settings" or the last write.
void CMorlecSettings::LoadPreselect() {
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    CSection section(profile, kPreselect);
    section.GetString("FilterNumber", m_strFilterNumber, kAllFilter);
    section.GetString("FilterText", m_strFilterText, kAllFilter);
    section.GetString("FilterClass", m_strFilterClass, kAllFilter);
}

// Reads the second file; m_tmConfigFile follows the configuration file alone and is not touched
// here.
void CMorlecSettings::LoadRedundancy() {
    CProfile profile(*m_files, m_strRedundancyFile, *m_tooLarge);
    CSection section(profile, kRedundancy);
    section.GetString("CfgPath2", m_strCfgPath2, "");
}

void CMorlecSettings::RecordConfigTime() {
    FsStatus status;
    // Only tv_sec is kept, so times of 10.2 and 10.9 seconds both store 10; a comparison with the
    // field has to use whole seconds as well.
    if (FsStat(*m_files, m_strConfigFile, status) == 0) m_tmConfigFile = status.modified.tv_sec;
}

// The time is recorded after a failed write too, since a group of keys may have been written in
// part. A successful result carries no error text.
ConfigWriteResult CMorlecSettings::Finish(bool written, std::string error) {
    RecordConfigTime();
    if (written) error.clear();
    return {written, std::move(error)};
}

ConfigWriteResult CMorlecSettings::WriteText(const char* key, std::string& field,
                                             const std::string& text) {
    // The field changes before the file does and is not put back on failure, so memory then holds
    // the new text until another write or LoadSettings replaces it.
    field = text;
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    std::string error;
    // The temporary section only refers to profile, which therefore has to be a named local that
    // lives through the call.
    const bool written = CSection(profile, kSettings).WriteString(key, field, nullptr, &error);
    return Finish(written, std::move(error));
}

ConfigWriteResult CMorlecSettings::WriteFlag(const char* key, bool& field, bool flag) {
    field = flag;
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    std::string error;
    // Written as the number 1 or 0, the form that GetBool turns back into a flag.
    const bool written = CSection(profile, kSettings).WriteInt(key, flag ? 1 : 0, &error);
    return Finish(written, std::move(error));
}

// Takes no arguments: the caller has to assign the five fields before the call.
ConfigWriteResult CMorlecSettings::WriteHandling() {
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    CSection section(profile, kSettings);
    std::string error;
    // Every key is written even when an earlier one failed, as five separate writes would.
    bool written = section.WriteInt("HandleSigning", m_nHandleSigning, &error);
    // The call stands to the left of && so that it runs even when written is already false; with
    // the operands swapped, the first failure would skip the remaining keys. Results of true,
    // false, true leave written at true, false, false.
    written = section.WriteInt("HandleGoing", m_nHandleGoing, &error) && written;
    written = section.WriteInt("SignTavrixToCC", m_bSignTavrixToCC ? 1 : 0, &error) && written;
    written =
        section.WriteInt("UseMessagePriority", m_bUseMessagePriority ? 1 : 0, &error) && written;
    written = section.WriteInt("OnCloseAction", m_nOnCloseAction, &error) && written;
    return Finish(written, std::move(error));
}

ConfigWriteResult CMorlecSettings::WriteTxtComming(const std::string& text) {
    // The text is trimmed before WriteText sees it, so field and file receive the same form.
    return WriteText("TxtComming", m_strTxtComming, std::string(UtilsTrim(text)));
}

ConfigWriteResult CMorlecSettings::WriteTxtSigned(const std::string& text) {
    return WriteText("TxtSigned", m_strTxtSigned, std::string(UtilsTrim(text)));
}

ConfigWriteResult CMorlecSettings::WriteTxtGoing(const std::string& text) {
    return WriteText("TxtGoing", m_strTxtGoing, std::string(UtilsTrim(text)));
}

ConfigWriteResult CMorlecSettings::WriteDefaultTarget(const std::string& text) {
    return WriteText("DefaultTarget", m_strDefaultTarget, std::string(UtilsTrim(text)));
}

ConfigWriteResult CMorlecSettings::WriteSendAllMessages(bool flag) {
    return WriteFlag("SendAllMessages", m_bSendAllMessages, flag);
}

ConfigWriteResult CMorlecSettings::WriteTerminateOnShutdown(bool flag) {
    return WriteFlag("TerminateOnShutdown", m_bTerminateOnShutdown, flag);
}

ConfigWriteResult CMorlecSettings::WriteExitTavrixOnClose(bool flag) {
    return WriteFlag("ExitTavrixOnClose", m_bExitTavrixOnClose, flag);
}

ConfigWriteResult CMorlecSettings::WriteProject(const std::string& project) {
    // Passed on untrimmed, unlike the texts above; a blank at either end is kept by the quotation
    // marks that CSection::WriteString adds.
    return WriteText("Project", m_strProject, project);
}

ConfigWriteResult CMorlecSettings::WriteImportBlocks(const std::string& textBlock,
                                                     int32_t targetBlock) {
    // Both fields are set before the first write, so a failure with one key leaves neither field
    // at its old value.
    m_strTextBlock = textBlock;
    m_nTargetBlock = targetBlock;
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    CSection section(profile, kSettings);
    std::string error;
    bool written = section.WriteString("TextBlock", m_strTextBlock, nullptr, &error);
    // As in WriteHandling, the call comes before && so that a failed "TextBlock" does not keep
    // "TargetBlock" from being written.
    written = section.WriteInt("TargetBlock", m_nTargetBlock, &error) && written;
    return Finish(written, std::move(error));
}

ConfigWriteResult CMorlecSettings::WriteFilters(const std::string& filterNumber,
                                                const std::string& filterText) {
    m_strFilterNumber = filterNumber;
    m_strFilterText = filterText;
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    CSection section(profile, kPreselect);
    std::string error;
    // Passing kAllFilter as the default sets these keys apart from those of "Settings", which are
    // written with none. "FilterClass" is not touched here; WriteFilterClass handles it alone.
    bool written = section.WriteString("FilterNumber", m_strFilterNumber, kAllFilter, &error);
    written = section.WriteString("FilterText", m_strFilterText, kAllFilter, &error) && written;
    return Finish(written, std::move(error));
}

ConfigWriteResult CMorlecSettings::WriteFilterClass(const std::string& filterClass) {
    m_strFilterClass = filterClass;
    CProfile profile(*m_files, m_strConfigFile, *m_tooLarge);
    std::string error;
    const bool written = CSection(profile, kPreselect)
                             .WriteString("FilterClass", m_strFilterClass, kAllFilter, &error);
    return Finish(written, std::move(error));
}

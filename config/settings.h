#pragma once

// The settings record: every key of the configuration file's sections "Settings" and
// "Preselect" and of the redundancy file's section "Redundancy", held in memory. Loading reads
// all keys of "Settings"; each change is written at once, one key (or one group) per call.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "config/settingmodes.h"
#include "config/writeresult.h"

class CTooLargeReports;
class IFsBackend;

class CMorlecSettings {
public:
    // The configuration file beside the program: its path with the extension "cfg". Every
    // read and write goes to files, which must outlive the record and its copies. tooLarge
    // remembers the files reported as too large to read; the record's copies share it, and
    // without one the record keeps its own.
    explicit CMorlecSettings(IFsBackend& files, std::shared_ptr<CTooLargeReports> tooLarge = {});
    CMorlecSettings(IFsBackend& files, std::string configFile,
                    std::shared_ptr<CTooLargeReports> tooLarge = {});

    IFsBackend& Files() const { return *m_files; }
    // The memory of the files reported as too large that the record's reads use.
    CTooLargeReports& TooLargeReports() const { return *m_tooLarge; }

    const std::string& GetConfigFile() const { return m_strConfigFile; }
    // The configuration file's path with the extension "cfg2".
    const std::string& GetRedundancyFile() const { return m_strRedundancyFile; }

    // Reads every key of "Settings"; a missing "ValueField", "TerminateOnShutdown" or
    // "ExitTavrixOnClose" keeps the value in memory. Without message priorities
    // "UseMessagePriority" is cleared in memory only. Ends with RecordConfigTime.
    void LoadSettings(bool hasMsgPriority);
    // Whether content reads as a configuration file: it holds the section "Settings" or
    // "Preselect", as every file the program writes does.
    static bool IsConfigurationText(std::string_view content);
    // Why the file cannot be taken as a configuration file ("no regular file", "larger than
    // 4194304 bytes", "not a valid file of its kind"); empty when it can, or when it is
    // missing (then every setting simply has its default).
    static std::string ConfigurationFault(IFsBackend& files, const std::string& configFile);
    // "Project" alone, for the start before any window exists; tooLarge as the station's
    // record will use it.
    static std::string ReadProject(IFsBackend& files, const std::string& configFile,
                                   CTooLargeReports& tooLarge);
    // "FilterNumber", "FilterText" and "FilterClass", each "*" when missing.
    void LoadPreselect();
    // "CfgPath2" of the redundancy file; read once when the main window opens.
    void LoadRedundancy();

    // Stores the configuration file's modification time in whole seconds; keeps the old value
    // when the file's status cannot be read.
    void RecordConfigTime();

    // Each write stores the field and its key without a default and ends with
    // RecordConfigTime. The result is false when the file could not be written.
    // HandleSigning, HandleGoing, SignTavrixToCC, UseMessagePriority and OnCloseAction from
    // the fields, as the window takes them from its controls together.
    ConfigWriteResult WriteHandling();
    ConfigWriteResult WriteTxtComming(const std::string& text);     // trimmed of white space
    ConfigWriteResult WriteTxtSigned(const std::string& text);      // trimmed of white space
    ConfigWriteResult WriteTxtGoing(const std::string& text);       // trimmed of white space
    ConfigWriteResult WriteDefaultTarget(const std::string& text);  // trimmed of white space
    ConfigWriteResult WriteSendAllMessages(bool flag);
    ConfigWriteResult WriteTerminateOnShutdown(bool flag);
    ConfigWriteResult WriteExitTavrixOnClose(bool flag);
    ConfigWriteResult WriteProject(const std::string& project);
    ConfigWriteResult WriteImportBlocks(const std::string& textBlock, int32_t targetBlock);
    // The filters are written with the default "*", so "*" removes the key.
    ConfigWriteResult WriteFilters(const std::string& filterNumber, const std::string& filterText);
    ConfigWriteResult WriteFilterClass(const std::string& filterClass);

    // Section "Settings".
    std::string m_strProject;
    int32_t m_nHandleSigning = kSigningNone;  // a HandleSigningMode, or what the file held
    int32_t m_nHandleGoing = kGoingNone;      // a HandleGoingMode, or what the file held
    bool m_bSignTavrixToCC = true;
    bool m_bUseMessagePriority = true;
    int32_t m_nOnCloseAction = kCloseHide;  // a CloseAction, or what the file held
    std::string m_strTxtComming;
    std::string m_strTxtSigned;
    std::string m_strTxtGoing;
    std::string m_strDefaultTarget;
    bool m_bSendAllMessages = true;
    std::string m_strTextBlock;
    int32_t m_nTargetBlock = 0;
    std::string m_strValueField;  // string 113 until the file names another
    bool m_bTerminateOnShutdown = false;
    bool m_bExitTavrixOnClose = false;

    // Section "Preselect".
    std::string m_strFilterNumber = "*";
    std::string m_strFilterText = "*";
    std::string m_strFilterClass = "*";

    // Section "Redundancy" of the redundancy file: the partner's folder, empty for none.
    std::string m_strCfgPath2;

    // Modification time of the configuration file after the program's own last access.
    std::time_t m_tmConfigFile = 0;

private:
    ConfigWriteResult WriteText(const char* key, std::string& field, const std::string& text);
    ConfigWriteResult WriteFlag(const char* key, bool& field, bool flag);
    ConfigWriteResult Finish(bool written, std::string error);

    IFsBackend* m_files;
    std::shared_ptr<CTooLargeReports> m_tooLarge;
    std::string m_strConfigFile;
    std::string m_strRedundancyFile;
};

/*
 * Queries and switches the autostart entry; Switch asks for the program once, so the write and the
 * read-back, done even after a failed write, concern the same one.
 */
#include "station/startatlogin.h"

bool CStartAtLogin::IsOn() const {
    return AutostartIsOn(m_files, m_program());
}

StartAtLoginResult CStartAtLogin::Switch(bool on) {
    const AutostartProgram program = m_program();
    StartAtLoginResult result;
    result.switched = AutostartSet(m_files, program, on, &result.error);
    if (result.switched) result.error.clear();
    result.on = AutostartIsOn(m_files, program);
    return result;
}

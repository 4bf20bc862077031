#include "platform/trace/linebuilder.h"

void CLineBuilder::AddChar(char c) {
    if (c == '\0') return;
    if (m_buffer.empty()) {
        m_bufferContinues = m_mayContinue && c == '\t';
        m_mayContinue = false;
    }
    m_buffer += c;
    if (c != '\n') return;
    m_mayContinue = m_buffer.size() >= 2 && m_buffer[m_buffer.size() - 2] == '\r';
    m_emit(m_buffer, !m_bufferContinues);
    m_buffer.clear();
}

void CLineBuilder::Add(const std::string& text) {
    for (char c : text) {
        if (c == '\0') break;
        AddChar(c);
    }
}

void CLineBuilder::NewBlock() {
    if (!m_buffer.empty()) {
        m_buffer += '\n';
        m_emit(m_buffer, !m_bufferContinues);
        m_buffer.clear();
    }
    m_mayContinue = false;
}

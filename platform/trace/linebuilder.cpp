#include "platform/trace/linebuilder.h"

void CLineBuilder::AddChar(char c) {
    if (c == '\0') return;
    const char before = m_last;
    m_last = c;
    if (m_buffer.empty()) {
        m_bufferContinues = m_inLine || (m_mayContinue && c == '\t');
        m_mayContinue = false;
    }
    m_buffer += c;
    if (c == '\n') {
        // The CR may have gone out at the end of the piece before.
        m_mayContinue = before == '\r';
        m_emit(m_buffer, !m_bufferContinues);
        m_buffer.clear();
        m_inLine = false;
        return;
    }
    if (m_buffer.size() >= m_maxPiece) {
        // Printed now, so what the sender has not ended yet costs no more than the cap.
        m_emit(m_buffer, !m_bufferContinues);
        m_buffer.clear();
        m_inLine = true;
    }
}

void CLineBuilder::Add(const std::string& text) {
    for (char c : text) {
        if (c == '\0') break;
        AddChar(c);
    }
}

void CLineBuilder::NewBlock() {
    if (!m_buffer.empty() || m_inLine) {
        // After a piece without line end, the end alone continues that line.
        const bool newLine = !m_buffer.empty() && !m_bufferContinues;
        m_buffer += '\n';
        m_emit(m_buffer, newLine);
        m_buffer.clear();
    }
    m_mayContinue = false;
    m_inLine = false;
    m_last = '\0';
}

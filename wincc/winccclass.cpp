#include "wincc/winccclass.h"

#include <string>

#include "lib/utils/utils.h"
#include "platform/odk/odk.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"

namespace {

// The UTF-16 name of a class record in Latin-1. A character beyond U+00FF has no Latin-1
// form and becomes "?", as the code page's conversion writes it, so the rest of the name
// still tells the classes apart; a surrogate pair is one character.
std::string ClassName(const void* record) {
    std::string name;
    bool afterHigh = false;
    for (size_t i = 0; i < kOdkClassNameChars; ++i) {
        uint16_t c = ReadLe<uint16_t>(record, kOdkClassOffName + 2 * i);
        if (c == 0) break;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (!(low && afterHigh)) name += c > 0xFF ? '?' : static_cast<char>(c);
        afterHigh = c >= 0xD800 && c <= 0xDBFF;
    }
    return name;
}

}  // namespace

CWinCCClass::CWinCCClass(const void* classRecord)
    : m_nNumber(ReadLe<uint32_t>(classRecord, kOdkClassOffNumber)),
      m_strName(ClassName(classRecord)) {
    DevTrace("CWinCCClass::CWinCCClass( MSG_CLASS_STRUCTW * ): Klasse #%d - %s\n",
             static_cast<int>(m_nNumber), m_strName.c_str());
}

int CWinCCClassArray::GetSize() const {
    return static_cast<int>(m_classes.size());
}

CWinCCClass& CWinCCClassArray::operator[](int i) {
    return m_classes[static_cast<size_t>(i)];
}

const CWinCCClass& CWinCCClassArray::operator[](int i) const {
    return m_classes[static_cast<size_t>(i)];
}

int CWinCCClassArray::Add(const CWinCCClass& cls) {
    m_classes.push_back(cls);
    return GetSize() - 1;
}

void CWinCCClassArray::RemoveAll() {
    m_classes.clear();
}

CWinCCClass* CWinCCClassArray::Find(uint32_t number) {
    for (CWinCCClass& cls : m_classes) {
        if (cls.m_nNumber == number) return &cls;
    }
    return nullptr;
}

const CWinCCClass* CWinCCClassArray::Find(uint32_t number) const {
    return const_cast<CWinCCClassArray*>(this)->Find(number);
}

std::string CWinCCClassArray::GetName(uint32_t number) const {
    if (const CWinCCClass* cls = Find(number)) return cls->m_strName;
    // The number is shown as a signed 32-bit number, so a class number above 2^31 reads
    // as negative.
    return UtilsFormatText("Class#%ld", static_cast<long>(static_cast<int32_t>(number)));
}

#pragma once

// The configured WinCC message classes: number and name, and the list of them.

#include <cstdint>
#include <string>
#include <vector>

class CWinCCClass {
public:
    CWinCCClass() = default;
    // Reads one 3448-byte class record of the enumeration: the number and the UTF-16 name,
    // converted to Latin-1 (empty when a character does not fit).
    explicit CWinCCClass(const void* classRecord);

    uint32_t m_nNumber = 0;
    std::string m_strName;
};

// The classes in the order they were added. Takes no lock: its owner serialises it.
class CWinCCClassArray {
public:
    int GetSize() const;
    CWinCCClass& operator[](int i);
    const CWinCCClass& operator[](int i) const;
    int Add(const CWinCCClass& cls);  // returns the new element's index
    void RemoveAll();
    // The first class with that number, or nullptr. The pointer stays valid until the
    // array is emptied or added to.
    CWinCCClass* Find(uint32_t number);
    const CWinCCClass* Find(uint32_t number) const;
    // The class's name, or "Class#<number>" when there is no such class.
    std::string GetName(uint32_t number) const;

private:
    std::vector<CWinCCClass> m_classes;
};

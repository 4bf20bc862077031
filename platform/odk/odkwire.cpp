/*
 * Encodes and decodes frame payloads field by field. The writer appends to one string and returns
 * itself, so calls chain in wire order; the reader takes the same fields off the front of a view
 * and must follow that order, as the fields carry no tags. The reader copies texts out but does
 * not own the payload, which has to outlive it.
 */
#include "platform/odk/odkwire.h"

#include <cstring>

#include "platform/text/fields.h"

OdkWireWriter::OdkWireWriter(OdkWireKind kind, uint32_t seq) {
    U32(static_cast<uint32_t>(kind));
    U32(seq);
}

OdkWireWriter& OdkWireWriter::U32(uint32_t value) {
    AppendLe(m_payload, value);
    return *this;
}

// The count is in bytes, not characters: "ab" goes out as 02 00 00 00 61 62, and an empty text as
// four zero bytes.
OdkWireWriter& OdkWireWriter::Str(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    m_payload.append(text);
    return *this;
}

OdkWireWriter& OdkWireWriter::Bytes(std::string_view bytes) {
    m_payload.append(bytes);
    return *this;
}

OdkWireWriter& OdkWireWriter::Class(const OdkClassDef& def) {
    return U32(def.number).Str(def.name);
}

// The 16-bit fields travel as 32-bit numbers too. This order and the indexes in the reader's
// Message have to change together.
OdkWireWriter& OdkWireWriter::Message(const OdkMessageDef& def) {
    U32(def.number).U32(def.classNumber).U32(def.type);
    U32(def.param1).U32(def.wparam1).U32(def.param2).U32(def.wparam2).U32(def.priority);
    for (const std::string& block : def.blocks) Str(block);
    return Str(def.info);
}

OdkWireReader::OdkWireReader(std::string_view payload) : m_rest(payload) {}

bool OdkWireReader::U32(uint32_t* value) {
    // The failure flag is tested first, so a smaller field cannot succeed on the leftover bytes
    // after a larger one failed.
    if (!m_ok || m_rest.size() < 4) return m_ok = false;
    *value = ReadLe<uint32_t>(m_rest.data());
    m_rest.remove_prefix(4);
    return true;
}

bool OdkWireReader::Str(std::string* text) {
    uint32_t size = 0;
    if (!U32(&size)) return false;
    return Bytes(size, text);
}

bool OdkWireReader::Bytes(size_t size, std::string* bytes) {
    // The size is checked before the copy, so a huge count in a short frame fails without
    // allocating that much.
    if (!m_ok || m_rest.size() < size) return m_ok = false;
    bytes->assign(m_rest.data(), size);
    m_rest.remove_prefix(size);
    return true;
}

bool OdkWireReader::Class(OdkClassDef* def) {
    return U32(&def->number) && Str(&def->name);
}

bool OdkWireReader::Message(OdkMessageDef* def) {
    uint32_t fields[8] = {};
    for (uint32_t& field : fields) {
        if (!U32(&field)) return false;
    }
    // Refused before narrowing, as a cast would quietly turn 0x12345 into 0x2345. Up to here def
    // is unchanged; a text that fails later leaves it partly filled.
    if (fields[1] > 0xFFFF || fields[2] > 0xFFFF || fields[4] > 0xFFFF || fields[6] > 0xFFFF)
        return m_ok = false;
    def->number = fields[0];
    def->classNumber = static_cast<uint16_t>(fields[1]);
    def->type = static_cast<uint16_t>(fields[2]);
    def->param1 = fields[3];
    def->wparam1 = static_cast<uint16_t>(fields[4]);
    def->param2 = fields[5];
    def->wparam2 = static_cast<uint16_t>(fields[6]);
    def->priority = fields[7];
    for (std::string& block : def->blocks) {
        if (!Str(&block)) return false;
    }
    return Str(&def->info);
}

// The kind is not checked against the enum, so callers have to cope with values it does not name.
bool OdkWireHead(std::string_view payload, OdkWireKind* kind, uint32_t* seq) {
    OdkWireReader reader(payload);
    uint32_t k = 0;
    if (!reader.U32(&k) || !reader.U32(seq)) return false;
    *kind = static_cast<OdkWireKind>(k);
    return true;
}

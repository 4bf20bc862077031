#pragma once

// The wire format between the client layer and wincc-sim, carried in the length-prefixed
// frames of platform/ipc. Every frame starts with the 32-bit kind and the 32-bit sequence
// number of the request it belongs to (0 for notifications); numbers are little-endian,
// texts are a 32-bit byte count and UTF-8 bytes. docs/wincc-sim.md describes each kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/odk/odkrecords.h"

enum class OdkWireKind : uint32_t {
    // Requests of the client layer.
    kDmIsConnected = 1,
    kDmConnect = 2,  // text client name
    kDmDisconnect = 3,
    kDmRuntimeProject = 4,
    kDmReadTags = 5,        // count, then per key: key type, text name
    kOpenProject = 6,       // text project file
    kCloseProject = 7,      // handle
    kEnumClass = 8,         // handle
    kEnumMessage = 9,       // handle
    kStartMsgService = 10,  // flag (1: with server name), text server, token
    kStopMsgService = 11,   // service id
    kResetMsg = 12,         // service id, message number
    kDmRuntimeInfo = 13,
    kGetProjectFlags = 14,  // handle
    // A control command: count, then the words of the command line.
    kControl = 50,
    // Answers and notifications of the simulator.
    kReply = 100,          // ret (int32), first error code, text, then the call's data
    kClassChunk = 101,     // count, then per class: number, text name
    kMessageChunk = 102,   // count, then per message: the fields of OdkMessageDef
    kServiceNotify = 103,  // token, code, count, raw items (count * 450 bytes)
    kDmNotify = 104,       // class, code, count, text data
};

class OdkWireWriter {
public:
    OdkWireWriter() = default;  // a body without the head
    OdkWireWriter(OdkWireKind kind, uint32_t seq);
    OdkWireWriter& U32(uint32_t value);
    OdkWireWriter& Str(std::string_view text);
    OdkWireWriter& Bytes(std::string_view bytes);  // raw, no count
    OdkWireWriter& Class(const OdkClassDef& def);
    OdkWireWriter& Message(const OdkMessageDef& def);
    const std::string& Payload() const { return m_payload; }
    std::string Take() { return std::move(m_payload); }

private:
    std::string m_payload;
};

// Reads a frame; every getter fails (false) once the frame is too short, and stays failed.
class OdkWireReader {
public:
    explicit OdkWireReader(std::string_view payload);
    bool U32(uint32_t* value);
    bool Str(std::string* text);
    bool Bytes(size_t size, std::string* bytes);
    bool Class(OdkClassDef* def);
    bool Message(OdkMessageDef* def);
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_rest.empty(); }
    size_t Remaining() const { return m_rest.size(); }

private:
    std::string_view m_rest;
    bool m_ok = true;
};

// The kind and sequence number at the head of a frame; false when it is too short.
bool OdkWireHead(std::string_view payload, OdkWireKind* kind, uint32_t* seq);

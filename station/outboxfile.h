#pragma once

// Where the outbox keeps the commands still to go for a project.

#include <string>

// The outbox's journal of a project: in the program's folder, the project's file title, the
// extension "outbox"; "morlec.outbox" while no project is set.
std::string StationOutboxFile(const std::string& project);

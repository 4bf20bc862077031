#pragma once

// The store's schema: its version in PRAGMA user_version, and the migrations that bring a
// file of an older version (an empty file is version 0) up to it, each in one transaction.

#include "platform/store/database.h"

inline constexpr int kStoreSchemaVersion = 3;

// Brings db to kStoreSchemaVersion. A file of a newer version is left as it is; version
// then tells the caller which one it is.
DbResult StoreMigrate(CDatabase& db, int& version);

#pragma once

#include <sys/types.h>

#include <cstddef>

// The descriptors a process holds open now.
size_t OpenDescriptors(pid_t pid);

// The descriptors a process holds while idle. The sanitizer runtimes open short-lived
// descriptors of their own while threads start, so one reading may count one too many: the
// fewest of several readings is what stays open.
size_t IdleDescriptors(pid_t pid);

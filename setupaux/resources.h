// The resource script and the files it names, compiled into the library at build time.
#pragma once
#include "platform/win16/module.h"

extern const char setupaux_resource_script[];
extern const win16::ResourceFile setupaux_resource_files[];
extern const std::size_t setupaux_resource_file_count;

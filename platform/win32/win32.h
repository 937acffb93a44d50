// The Win32 platform as the system's code sees it. Each area has its own header; this one
// includes them all.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/processor.h"
#include "platform/win32/registry.h"
#include "platform/win32/timing.h"
#include "platform/win32/window.h"
#include "platform/win32/message_box.h"
#include "platform/win32/process_exit.h"
#include "platform/win32/memory.h"
#include "platform/win32/system_info.h"
#include "platform/win32/interlocked.h"
#include "platform/win32/thunk.h"
#include "platform/win32/module.h"
#include "platform/win32/thread.h"
#include "platform/win32/sync.h"
#include "platform/win32/gdi.h"
#include "platform/win32/pixel_format.h"
#include "platform/win32/guid.h"
#include "platform/win32/strings.h"
#include "platform/win32/device_io.h"

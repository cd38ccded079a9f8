// Small process-wide host utilities.
#pragma once

#include "host/HostExport.h"

namespace OvrexSDK {
namespace Util {

// Switches the host's string locale to the installed language pack. Nothing to do on this platform:
// strings are compiled in and wide text is locale-independent.
KX_HOST_API void UseLanguagePackLocale();

}  // namespace Util
}  // namespace OvrexSDK

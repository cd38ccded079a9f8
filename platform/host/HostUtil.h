// Small process-wide host utilities.
#pragma once

namespace OvrexSDK {
namespace Util {

// Switches the host's string locale to the installed language pack. Nothing to do on this platform:
// strings are compiled in and wide text is locale-independent.
void UseLanguagePackLocale();

}  // namespace Util
}  // namespace OvrexSDK

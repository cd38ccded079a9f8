// Process-wide host utilities.
#include "host/HostUtil.h"

namespace OvrexSDK {
namespace Util {

void UseLanguagePackLocale() {}

}  // namespace Util
}  // namespace OvrexSDK

/*
 * Holds the one WindowRegistry of the process, created on the first call and shared by every
 * caller.
 */
#include "shell/ui/WindowRegistry.h"

namespace quendal {

WindowRegistry& windows()
{
    static WindowRegistry registry;
    return registry;
}

} // namespace quendal

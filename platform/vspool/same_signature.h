// Compile-time guard of VSPOOL0M.dll: the wrapper of a Windows function must take
// exactly the arguments and give exactly the result that the system headers
// declare, since the program calls the wrapper through those declarations.
#pragma once

#include <type_traits>

#define VSPOOL_SAME_SIGNATURE(name)                                                   \
    static_assert(std::is_same<decltype(VSpool##name), decltype(::name)>::value,      \
                  "VSpool" #name " must have the signature of the Windows " #name)

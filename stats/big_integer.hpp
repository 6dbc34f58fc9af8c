// Boost's arbitrary-precision integer, without its start-up cost.
#pragma once

// cpp_int.hpp includes <iostream> although it needs only the stream declarations.
// With libstdc++, <iostream> gives every file that includes it a static initialiser
// that builds the eight standard streams and the classic locale before main, a
// noticeable part of the program's start-up. Marking that header as already read
// keeps the initialiser out; nothing here uses std::cout and friends.
#include <istream>
#include <ostream>
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#define OSTRIMO_SKIPPED_IOSTREAM 1
#endif
#include <boost/multiprecision/cpp_int.hpp>
#ifdef OSTRIMO_SKIPPED_IOSTREAM
#undef _GLIBCXX_IOSTREAM
#undef OSTRIMO_SKIPPED_IOSTREAM
#endif

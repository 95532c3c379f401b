#pragma once

// Seconds since 1 January 1970 with sub-millisecond resolution. The clock is monotonic: it is
// anchored to the wall clock once and then advances with the system's steady counter, so
// setting the system time back never turns it backwards.
double MainThreadNow();

/*
 * Lock enters the section and then counts a holder; Unlock reverses that order.
 */
#include "thread/CriticalLock.h"

void CCriticalLock::Lock()
{
    section_.Enter();
    holders_.fetch_add(1);
}

void CCriticalLock::Unlock()
{
    holders_.fetch_sub(1);
    section_.Leave();
}

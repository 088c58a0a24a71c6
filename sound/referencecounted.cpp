#include "sound/referencecounted.h"

void ReferenceCounted::grab() noexcept
{
    _references.fetch_add(1, std::memory_order_relaxed);
}

bool ReferenceCounted::drop() noexcept
{
    // acq_rel: every use made through other references happens before the deletion.
    if (_references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}

#include "sound/referencecounted.h"

void ReferenceCounted::grab() noexcept
{
    _references.fetch_add(1, std::memory_order_relaxed);
}

bool ReferenceCounted::grabIfAlive() noexcept
{
    int references = _references.load(std::memory_order_relaxed);
    while (references > 0) {
        if (_references.compare_exchange_weak(references, references + 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool ReferenceCounted::drop() noexcept
{
    // acq_rel: every use made through other references happens before the deletion.
    if (_references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}

#pragma once

namespace tmsl {

class AliveGuard;

// The guards of one object, a member of it: destroyed with the object, it clears every guard still
// alive. The object and its guards live on one thread.
class AliveGuards {
public:
    AliveGuards() = default;
    AliveGuards(const AliveGuards &) = delete;
    AliveGuards &operator=(const AliveGuards &) = delete;
    inline ~AliveGuards();

private:
    friend class AliveGuard;
    AliveGuard *m_innermost = nullptr;
};

// Tells a frame whether its object was destroyed meanwhile, as a QPointer would, without QPointer's
// two atomic operations and look-up, which a link pays several times for every record. A local
// variable only: guards end in the reverse order of their making.
class AliveGuard {
public:
    explicit AliveGuard(AliveGuards &guards) : m_guards(&guards), m_outer(guards.m_innermost)
    {
        // GCC cannot see that the destructor takes the guard's address out again.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        guards.m_innermost = this;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    ~AliveGuard()
    {
        if (m_guards)
            m_guards->m_innermost = m_outer;
    }
    AliveGuard(const AliveGuard &) = delete;
    AliveGuard &operator=(const AliveGuard &) = delete;

    explicit operator bool() const { return m_guards; }

private:
    friend class AliveGuards;
    // Cleared when the object goes, also in guards declared const.
    mutable AliveGuards *m_guards;
    AliveGuard *m_outer;
};

AliveGuards::~AliveGuards()
{
    for (AliveGuard *guard = m_innermost; guard; guard = guard->m_outer)
        guard->m_guards = nullptr;
}

} // namespace tmsl

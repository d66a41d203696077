#pragma once

#include <cstdint>

// An object that is in use while something runs it: a frame or drawing step, or a script event it
// sends, whose handlers may unload it or drop the last handle on it. Nothing frees it meanwhile:
// an unload asks IsInUse and refuses, and an owner that lets it go asks DestroyWhenUnused, which
// destroys it when the last use ends. Only the one that ends the last use may touch the object
// after its use. An object that is part of another (its holder) keeps the holder in use whenever it
// is in use itself, so the holder cannot free it under its own use either.
class nUseCounted
{
public:
    class Use
    {
    public:
        explicit Use(nUseCounted& object) : m_object(object) { object.BeginUse(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { m_object.EndUse(); }

    private:
        nUseCounted& m_object;
    };

    nUseCounted() = default;
    nUseCounted(const nUseCounted&) = delete;
    nUseCounted& operator=(const nUseCounted&) = delete;

    bool IsInUse() const { return m_useDepth > 0; }
    // Destroys the object now, or when its last use ends; LetGoWhileInUse runs at once then.
    void DestroyWhenUnused();
    // The object this one is part of; it must outlive this one.
    void SetUseHolder(nUseCounted* holder) { m_useHolder = holder; }

protected:
    virtual ~nUseCounted() = default;
    void BeginUse()
    {
        ++m_useDepth;
        if (m_useHolder)
            m_useHolder->BeginUse();
    }
    // May destroy the object, and then its holder.
    void EndUse();
    // What must no longer reach an object that was let go while in use (its script handles) lets
    // go of it here.
    virtual void LetGoWhileInUse() {}

private:
    nUseCounted* m_useHolder = nullptr;
    int32_t m_useDepth = 0;
    bool m_destroyWhenUnused = false;
};

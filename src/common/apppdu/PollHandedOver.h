#pragma once
// The object that a paper or answer unit reads: the unit owns it until the receiver takes it, and frees it
// with itself when nobody did (also when the factory discards a unit that failed to read).
#include <new>

template <class T>
class CPollHandedOver
{
public:
    CPollHandedOver() : m_pObject(NULL), m_bTaken(false) {}
    ~CPollHandedOver() { Drop(); }
    CPollHandedOver(const CPollHandedOver&) = delete;
    CPollHandedOver& operator=(const CPollHandedOver&) = delete;

    // A new empty object in place of one not taken; NULL without memory.
    T* Renew()
    {
        Drop();
        m_pObject = new (std::nothrow) T();
        return m_pObject;
    }
    // The object, which belongs to the caller from now on; NULL when none was read.
    T* Take()
    {
        m_bTaken = m_pObject != NULL;
        return m_pObject;
    }

private:
    void Drop()
    {
        if (!m_bTaken) {
            delete m_pObject;
        }
        m_pObject = NULL;
        m_bTaken = false;
    }

    T* m_pObject;
    bool m_bTaken;
};

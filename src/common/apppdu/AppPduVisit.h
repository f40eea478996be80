#pragma once
// The cast that the family visits use: a unit base reference as the class its type names, keeping const.
#include <type_traits>

template <class T, class Base>
std::conditional_t<std::is_const_v<Base>, const T&, T&> AppPduAs(Base& aPdu)
{
    return static_cast<std::conditional_t<std::is_const_v<Base>, const T&, T&>>(aPdu);
}

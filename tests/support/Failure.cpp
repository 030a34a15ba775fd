#include "Failure.h"

#include <stdexcept>

void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

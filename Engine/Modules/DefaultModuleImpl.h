#pragma once

#include "ModuleInterface.h"

// A module without start-up or shut-down work of its own.
class FDefaultModuleImpl : public IModuleInterface
{
};

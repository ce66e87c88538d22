#pragma once

#include "DefaultModuleImpl.h"

// The engine's default game module: a default module that answers true to IsGameModule.
class FDefaultGameModuleImpl : public FDefaultModuleImpl
{
public:
    bool IsGameModule() const override { return true; }
};

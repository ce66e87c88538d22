#pragma once

class UPackage;

// The package construction of "/Script/Engine".
UPackage* Z_Construct_UPackage__Script_Engine();

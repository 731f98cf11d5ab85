// Export marker of the VtCore DLL: its classes are exported whole.
#pragma once

#ifdef VTCORE_BUILDING
#define VTCORE_API __declspec(dllexport)
#else
#define VTCORE_API __declspec(dllimport)
#endif

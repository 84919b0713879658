#pragma once
#include <string>

#include "KVBitmapReader.h"

namespace kv {

// The optional image-file library, loaded at run time on the client's request.
class KVFreeImage {
public:
    bool Load();
    void Unload();
    bool Loaded() const { return module_ != nullptr; }
    // Loads any format the library knows, judged by the file name.
    bool LoadFile(const std::string& path, KVDib& out);

private:
    using GetFifFn = int (*)(const char*);
    using LoadFn = void* (*)(int, const char*, int);
    using GetUintFn = unsigned (*)(void*);
    using GetBitsFn = unsigned char* (*)(void*);
    using GetInfoFn = void* (*)(void*);
    using UnloadFn = void (*)(void*);

    void* module_ = nullptr;
    GetFifFn getFif_ = nullptr;
    LoadFn load_ = nullptr;
    GetUintFn getWidth_ = nullptr;
    GetUintFn getHeight_ = nullptr;
    GetBitsFn getBits_ = nullptr;
    GetInfoFn getInfo_ = nullptr;
    UnloadFn unload_ = nullptr;
};

}  // namespace kv

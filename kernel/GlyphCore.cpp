// The four C entry points of libGlyphCore.so. The caller's workspace holds a
// small tag and a pointer to the instance; instances are also registered
// process-wide so that a stale, foreign or uninitialised workspace is refused
// instead of being dereferenced.
#include "kernel/GlyphCore.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "kernel/GlyphClassifier.h"

namespace {

struct WorkspaceTag {
    char magic[8];
    glyph::GlyphClassifier *instance;
};
constexpr char kTagMagic[8] = {'G', 'L', 'Y', 'P', 'H', 'W', 'S', '1'};

std::mutex &RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
// Exists only while some instance is live, so a process that ends every
// instance (as the recogniser facade does) leaves nothing behind, and a
// workspace ended during static destruction still finds no dangling set.
std::unordered_set<glyph::GlyphClassifier *> *registry = nullptr;

std::unordered_set<glyph::GlyphClassifier *> &Registry() {
    if (registry == nullptr) registry = new std::unordered_set<glyph::GlyphClassifier *>();
    return *registry;
}

// Instance recorded in a workspace, or null when the workspace holds none.
glyph::GlyphClassifier *InstanceOf(const void *workspace) {
    if (workspace == nullptr) return nullptr;
    WorkspaceTag tag;
    std::memcpy(&tag, workspace, sizeof tag);
    if (std::memcmp(tag.magic, kTagMagic, sizeof tag.magic) != 0) return nullptr;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return registry != nullptr && registry->count(tag.instance) ? tag.instance : nullptr;
}

void ClearTag(void *workspace) { std::memset(workspace, 0, sizeof(WorkspaceTag)); }

void ReleaseInstance(void *workspace) {
    glyph::GlyphClassifier *instance = InstanceOf(workspace);
    if (instance != nullptr) {
        {
            std::lock_guard<std::mutex> lock(RegistryMutex());
            Registry().erase(instance);
            if (registry->empty()) {
                delete registry;
                registry = nullptr;
            }
        }
        delete instance;
    }
    ClearTag(workspace);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ZYRAX_KernelInit(void *workspace, int workspaceSize,
                                                           const void *dictionary) {
    if (workspace == nullptr || workspaceSize < int(sizeof(WorkspaceTag))) return 1;
    // Re-initialising a live workspace replaces its instance without a leak.
    ReleaseInstance(workspace);
    if (dictionary == nullptr) return 2;
    std::unique_ptr<glyph::GlyphClassifier> classifier;
    try {
        classifier = glyph::GlyphClassifier::Create(dictionary, nullptr);
    } catch (const std::bad_alloc &) {
        return 4;
    }
    if (!classifier) return 3;
    WorkspaceTag tag;
    std::memcpy(tag.magic, kTagMagic, sizeof tag.magic);
    tag.instance = classifier.get();
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        Registry().insert(tag.instance);
    }
    classifier.release();
    std::memcpy(workspace, &tag, sizeof tag);
    return 0;
}

__attribute__((visibility("default"))) int ZYRAX_SetRange(int range, void *workspace) {
    glyph::GlyphClassifier *instance = InstanceOf(workspace);
    if (instance == nullptr) return 1;
    return instance->SetRange(range) ? 0 : 2;
}

__attribute__((visibility("default"))) int ZYRAX_Recognize(const uint8_t *image, int height, int width,
                                                          uint16_t *codes, uint16_t *distances, void *workspace) {
    glyph::GlyphClassifier *instance = InstanceOf(workspace);
    if (instance == nullptr) return 1;
    try {
        return instance->Recognize(image, height, width, codes, distances) ? 0 : 2;
    } catch (const std::bad_alloc &) {
        return 4;
    }
}

__attribute__((visibility("default"))) int ZYRAX_KernelEnd(void *workspace) {
    if (workspace == nullptr) return 1;
    ReleaseInstance(workspace);
    return 0;
}

}  // extern "C"

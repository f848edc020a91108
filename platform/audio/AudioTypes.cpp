/*
 * Binds the audio component's data members and its two capitalised operations to the names by
 * which scene data sets and calls them.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

void registerAudioTypes(TypeRegistry& registry) {
    registry.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .operation("Play", &AudioSource::Play)
        .operation("Stop", &AudioSource::Stop);
}

}  // namespace engine

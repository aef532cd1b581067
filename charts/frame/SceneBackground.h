// The backgrounds of the sample scenes and charts: the library background object a scene makes
// from a background description.
#pragma once

#include "charts/description/BackgroundSetting.h"

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLBackground.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Types.h>

#include <memory>
#include <string>

namespace ZARaziRender {

// The background of the spec for the device, whose caches must be usable (the device
// initialised). Image and scheme backgrounds show a texture from the device's cache through
// the mapper, which must outlive the background. A picture that cannot be read throws
// IOException naming the file.
std::unique_ptr<Vevoror::Chart::ZARazi::GLBackground> MakeBackground(Vevoror::Chart::ZARazi::GLDevice& device,
                                                                      const BackgroundSetting& spec,
                                                                      Vevoror::Chart::ZARazi::GLTextureMapper& mapper);

}  // namespace ZARaziRender

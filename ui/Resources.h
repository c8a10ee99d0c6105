#pragma once

namespace orvane {

// Registers the windows' pictures (About box, program icon) under ":/orvane/". The ui library
// is static, so its resources load only when something asks for them; safe to call often.
void LoadShellResources();

}  // namespace orvane

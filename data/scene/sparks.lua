-- The sample scene's sparks: three particles, each placed and coloured
-- through the host's Place(particle, x, y, z, r, g, b, radius).
sfx = {}

local spots = {
    { -2.4, -2.0, 1.6, 0, 255, 0 },
    { 2.4, -2.0, 1.6, 0, 0, 255 },
    { -2.4, -2.0, -1.2, 255, 0, 255 },
}
local placed = 0

function sfx.InitParticle(effect, particle)
    placed = placed % #spots + 1
    local s = spots[placed]
    Place(particle, s[1], s[2], s[3], s[4], s[5], s[6], 0.3)
end

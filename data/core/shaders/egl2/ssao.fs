uniform float u_strength;
uniform float u_radius;
uniform float u_distance;

// View depth at a point of the frame, from the window depth of the frame's depth texture. Nothing
// drawn reads as far away.
float ViewDepth(float2 uv)
{
	float window = texture2D(u_depth, uv).r;
	if (window >= 1.0)
		return 1.0e6;
	float ndcDepth = window * 2.0 - 1.0;
	return u_znear * u_zfar / (u_zfar - ndcDepth * (u_zfar - u_znear));
}

// The viewport's corner and size in the frame's texture coordinates, and the projection's ratio
// of x scale to y scale (the viewport's height over its width).
float2 ViewportOrigin() { return u_viewport.xy * u_ibs; }
float2 ViewportSpan() { return u_viewport.zw * u_ibs; }
float ViewportRatio() { return u_viewport.w / u_viewport.z; }

float3 ViewPosition(float2 uv, float depth)
{
	float2 ndc = (uv - ViewportOrigin()) / ViewportSpan() * 2.0 - 1.0;
	return float3(ndc.x * depth / (u_zoom * ViewportRatio()), ndc.y * depth / u_zoom, depth);
}

// Whether a point of the frame lies within the centres of the viewport's outer texels, where a
// read takes a texel of the viewport and not the edge held past it.
bool InsideViewport(float2 uv)
{
	float2 edge = 0.5 * u_ibs;
	return all(greaterThanEqual(uv, ViewportOrigin() + edge)) &&
	       all(lessThanEqual(uv, ViewportOrigin() + ViewportSpan() - edge));
}

// The surface's step to the neighbouring texel one way along an axis or the other: the one that
// lies in the viewport, and of two the one nearer in depth, so that a step does not cross a
// silhouette.
float3 SurfaceStep(float2 uv, float3 position, float2 texel)
{
	float3 ahead = ViewPosition(uv + texel, ViewDepth(uv + texel)) - position;
	float3 behind = position - ViewPosition(uv - texel, ViewDepth(uv - texel));
	if (!InsideViewport(uv + texel))
		return behind;
	if (!InsideViewport(uv - texel))
		return ahead;
	return abs(ahead.z) < abs(behind.z) ? ahead : behind;
}

// The surface's normal, rebuilt from the depth of its neighbouring texels: from the depth alone, so
// that a wall reads as flat as it is drawn, whatever its material's normal map does to its light.
// The changes between the fragments of a 2 x 2 block would read the edge held past the viewport in
// a block that straddles it (the top row of a frame of odd height) and, in a target smaller than
// the frame, steps of one or two texels by turns.
float3 SurfaceNormal(float2 uv, float3 position)
{
	return normalize(cross(SurfaceStep(uv, position, float2(u_ibs.x, 0.0)),
	                       SurfaceStep(uv, position, float2(0.0, u_ibs.y))));
}

// Two directions across the surface, at right angles to each other and to the normal, the first
// as near the turn as the normal lets it be.
void SurfaceAxes(float3 normal, float3 turn, out float3 tangent, out float3 bitangent)
{
	tangent = turn - normal * dot(turn, normal);
	if (dot(tangent, tangent) < 1.0e-6)
		tangent = cross(normal, abs(normal.y) < 0.9 ? float3(0.0, 1.0, 0.0) : float3(1.0, 0.0, 0.0));
	tangent = normalize(tangent);
	bitangent = cross(normal, tangent);
}

// The centre of the frame's texel under the fragment. In a target smaller than the frame a
// fragment's centre falls on a border between texels, where a read would take either by turns; it
// takes the one past the border.
float2 TexelCentre(float2 uv)
{
	return (floor(uv / u_ibs + 0.25) + 0.5) * u_ibs;
}

// The surface seen at a point of the frame: its depth read at the texel the point falls in, placed
// at that texel's centre, where the frame was drawn.
float3 SeenPosition(float2 uv)
{
	float2 texel = (floor(uv / u_ibs) + 0.5) * u_ibs;
	return ViewPosition(texel, ViewDepth(texel));
}

// The least rise, as the sine of its angle over the surface's plane, of what occludes: a surface
// read back from the depth is flat only to the depth's precision and the normal's, and a point of
// the same plane must not occlude it.
const float LeastRise = 0.2;

// Screen-space ambient occlusion: twelve points in the hemisphere above the surface, within
// u_radius, turned per pixel by the noise map. Each point is looked at where the frame shows it:
// the surface seen there occludes when it lies within u_radius and rises over the pixel's plane
// (a wall beside a floor, an object standing on it), and not when it lies in that plane or below
// it, however the depth's steps fall, so a flat surface near or far occludes nothing of itself. A
// point that falls outside the centres of the viewport's outer texels is not counted: the depth
// read there would be the edge's, held as the frame clamps to its edge. Surfaces beyond
// u_distance get none. The result darkens through its alpha: (0, 0, 0, occluded share of the points
// counted x u_strength).
void main()
{
	float2 uv = TexelCentre(v_uv);
	float depth = ViewDepth(uv);
	if (depth > u_distance)
	{
		%out.color% = float4(0.0, 0.0, 0.0, 0.0);
		return;
	}
	float3 position = ViewPosition(uv, depth);
	float3 normal = SurfaceNormal(uv, position);
	if (dot(normal, position) > 0.0)
		normal = -normal;
	// The noise is laid from the viewport's corner where this pass draws (the FX texture's, or the
	// frame's at full size), so that a view turns its points alike wherever its viewport lies.
	float2 corner = floor(u_viewport.xy / max(u_fx_scale, 1.0));
	float3 turn = texture2D(u_noise, fract((%in.fragcoord%.xy - corner) / 64.0)).xyz * 2.0 - 1.0;
	float3 tangent;
	float3 bitangent;
	SurfaceAxes(normal, turn, tangent, bitangent);
	float occlusion = 0.0;
	float counted = 0.0;
	for (int i = 0; i < 12; ++i)
	{
		float share = (float(i) + 0.5) / 12.0;
		float angle = float(i) * 2.39996;
		float rise = share;
		float spread = sqrt(1.0 - rise * rise);
		float reach = u_radius * mix(0.15, 1.0, share * share);
		float3 offset = (tangent * cos(angle) * spread + bitangent * sin(angle) * spread + normal * rise) * reach;
		float3 probe = position + offset;
		if (probe.z <= 0.0)
			continue;
		float2 probeNDC = float2(probe.x * u_zoom * ViewportRatio() / probe.z, probe.y * u_zoom / probe.z);
		float2 probeUV = (probeNDC * 0.5 + 0.5) * ViewportSpan() + ViewportOrigin();
		if (!InsideViewport(probeUV))
			continue;
		counted += 1.0;
		float3 toSeen = SeenPosition(probeUV) - position;
		float apart = length(toSeen);
		if (apart < u_radius && dot(toSeen, normal) > LeastRise * apart)
			occlusion += 1.0;
	}
	%out.color% = float4(0.0, 0.0, 0.0, clamp(occlusion / max(counted, 1.0) * u_strength, 0.0, 1.0));
}

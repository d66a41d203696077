uniform float u_strength;
uniform float u_radius;
uniform float u_distance;
uniform float u_deferred;

// View depth at a point of the frame: the deferred G-buffer keeps it in w (0 where nothing was
// drawn), the forward depth texture keeps window depth. Nothing drawn reads as far away.
float ViewDepth(float2 uv)
{
	float4 stored = texture2D(u_depth, uv);
	if (u_deferred > 0.5)
		return stored.w > 0.0 ? stored.w : 1.0e6;
	if (stored.r >= 1.0)
		return 1.0e6;
	float ndcDepth = stored.r * 2.0 - 1.0;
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

// The deferred G-buffer keeps the surface's normal beside its depth. Its depth is a half float,
// held in steps of up to 1/2048 of its value: a normal rebuilt from its changes across the screen
// would face the camera along runs of equal steps and tilt far over where a step jumps, and the
// surface would occlude itself in bands. The forward depth texture is fine enough to rebuild from,
// from its own neighbouring texels: the changes between the fragments of a 2 x 2 block would read
// the edge held past the viewport in a block that straddles it (the top row of a frame of odd
// height) and, in a target smaller than the frame, steps of one or two texels by turns.
float3 SurfaceNormal(float2 uv, float3 position)
{
	float3 stored = texture2D(u_depth, uv).xyz;
	if (u_deferred > 0.5 && dot(stored, stored) > 0.0)
		return normalize(stored);
	return normalize(cross(SurfaceStep(uv, position, float2(u_ibs.x, 0.0)),
	                       SurfaceStep(uv, position, float2(0.0, u_ibs.y))));
}

// The centre of the frame's texel under the fragment. In a target smaller than the frame a
// fragment's centre falls on a border between texels, where a read would take either by turns; it
// takes the one past the border.
float2 TexelCentre(float2 uv)
{
	return (floor(uv / u_ibs + 0.25) + 0.5) * u_ibs;
}

// Screen-space ambient occlusion: twelve points in the hemisphere above the surface, within
// u_radius, turned per pixel by the noise map; a point the depth buffer shows behind a nearer
// surface (no further than u_radius in front of it) is occluded. A point that falls outside the
// centres of the viewport's outer texels is not counted: the depth read there would be the edge's,
// held as the frame clamps to its edge, which stands in front of a surface receding beyond the
// edge and darkened a band along it. Surfaces beyond u_distance get none.
// The result darkens through its alpha: (0, 0, 0, occluded share of the points counted x
// u_strength).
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
	float3 tangent = turn - normal * dot(turn, normal);
	tangent = dot(tangent, tangent) > 1.0e-6 ? normalize(tangent) : normalize(cross(normal, float3(0.0, 1.0, 0.0)) + float3(1.0e-3, 0.0, 0.0));
	float3 bitangent = cross(normal, tangent);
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
		float surface = ViewDepth(probeUV);
		float inFront = probe.z - surface;
		if (inFront > 0.02 * u_radius && inFront < u_radius)
			occlusion += 1.0;
	}
	%out.color% = float4(0.0, 0.0, 0.0, clamp(occlusion / max(counted, 1.0) * u_strength, 0.0, 1.0));
}

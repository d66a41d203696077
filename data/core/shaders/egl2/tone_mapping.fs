uniform float u_strength;

// The blurred bright pass, scaled by the bloom strength, to be added onto the frame. The FX texture
// is read inside the viewport's part of it: at the part's edge the filter would otherwise blend in
// the texel beyond, as it does not at the texture's own edge.
void main()
{
	float2 texel = u_ibs * max(u_fx_scale, 1.0);
	float2 low = u_viewport.xy * u_ibs + texel * 0.5;
	float2 high = (u_viewport.xy + u_viewport.zw) * u_ibs - texel * 0.5;
	%out.color% = texture2D(u_texture, clamp(v_uv, low, high)) * u_strength;
}

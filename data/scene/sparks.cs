//NxA

Bank
{
	Sfx = "sparks"
	{
		Texture = "white"
		MaxParticles = 3
		Frequency = 0
		Lifetime = 600000
		ActiveTime = 4294967295
		Flip = 0 0
	}
}

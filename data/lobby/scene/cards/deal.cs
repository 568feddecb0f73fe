//NxA

Bank
{
	Sfx = "deal"
	{
		Texture = "cardwhite"
		MaxParticles = 12
		Frequency = 40
		Lifetime = 500
		ActiveTime = 400
		Flip = 0 0
	}
}

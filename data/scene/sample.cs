//NxA

Root
{
	Window
	{
		Title = "Particles"
		Size = 640 480
		Full Screen = false
	}

	Graphics
	{
		Background Color = 0.000000 0.000000 0.000000 1.000000

		Texture = "white"
		{
			Source = "scene/white.png"
		}
	}

	Scene
	{
		Camera = "eye"
		{
			Position = 0.000000 -8.000000 0.000000
			Range = 0.500000 100.000000 90.000000
		}

		Point Light = "lamp"
		{
			Position = 4.000000 -6.000000 0.000000
			Diffuse = 1.000000 1.000000 1.000000
			Brightness = 16.000000
			Range = 10.000000
			Power = 1.000000
		}

		Model Instance = "cube"
		{
			Model = "scene/cube"

			Culling Bounds
			{
				Min = -1.000000 -1.000000 -1.000000
				Max = 1.000000 1.000000 1.000000
			}

			Rotation = 0.000000 0.000000 0.382683 0.923880
		}

		Text = "label"
		{
			Position = 0.000000 -2.000000 -1.700000
			Rotation = 0.707107 0.000000 0.000000 0.707107
			Scale = 0.400000
			Font = "DejaVuSans 32"
			Text = "Sparks"
			Color = 1.000000 0.000000 0.000000 1.000000
		}
	}
}
